// The pond: the few buffers that hold all feature maps of a net, planned once when it is built.
#pragma once

#include "nn/cpu/net.h"

namespace zeph {

/// Walks the layers in order, checks their outputs, gives each image a buffer that is free during its lifetime (first
/// fit, in order of creation) and allocates the buffers. Afterwards every descriptor has its pitch, and its buffer in
/// the slot of its tag, and the net's outputs are recorded.
QvrtStatus qvCreateFeaturMapPond(QvrtNet& net);

/// Points `image` at the buffer that its tag names, or for a zero tag at the smallest free one that is large enough,
/// and marks that buffer as in use. Gives 0 or QVRT_ERR_POND.
QvrtStatus qvPickImgFromPond(std::span<QvrtPondBuf> pond, QvrtImg& image);

/// The entry that the image's tag names, or null.
QvrtPondBuf* qvFindPondBuf(std::span<QvrtPondBuf> pond, const QvrtImg& image);

}  // namespace zeph
