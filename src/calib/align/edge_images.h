// The two 8-bit images whose edges are matched.
#pragma once

#include "calib/align/edge_matching.h"

namespace zeph {

/// The colour image as BGR at `size`, rounded up to even sides.
Result EdgeMatch_MakeSearchImage(const PlaneImage& color, Size size, Plane<Pixel3>& bgr);

/// The image of an EdgeMatchKind at `size`. VSDA_ERR_UNSUPPORTED when the kind has nothing to show.
Result EdgeMatch_MakeTemplateSource(ConstView<uint16_t> depth, ConstView<uint16_t> ir, int32_t kind, Size size,
                                    Plane<uint8_t>& source);

}  // namespace zeph
