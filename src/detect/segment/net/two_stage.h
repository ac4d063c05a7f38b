// Segmentation in two stages. A first net's coarse result becomes a trimap (foreground 255, undecided 127, background
// 0), and a second net decides the opacity of what is undecided, on a crop.
//
// `opacity` has the image's size and receives 0..1. PERR_INVALID_ARG for a stage with a side below 2; PERR_NO_MEMORY;
// the back end's code.
#pragma once

#include "detect/segment/net/net_pass.h"

namespace zeph {

/// The crop holds all that is not background, and the opacity outside it is 0.
Result SegNet_RunTwoStage(const SegNetCtx& net, ConstView<Pixel3> image, View<float> opacity);

/// The crop is the largest of the context's regions, widened, and outside it the coarse result stays.
/// PERR_INVALID_ARG also when nothing of it lies in the image.
Result SegNet_RunSubject(const SegNetCtx& net, ConstView<Pixel3> image, View<float> opacity);

}  // namespace zeph
