// Taking images from a net's pool and giving them back.
#pragma once

#include "nn/opencl/context.h"

namespace zeph {

/// Binds `tensor` to the image that was planned for its tag, in use or not; with tag 0, to a small free one. Gives
/// QVRT_CL_ERR_IMAGE if there is none, or if it is too small in any direction.
QvrtStatus qvGetImgFromPoolCL(QvrtClNetCtx& ctx, QvrtClTensor& tensor);

void qvPutImgToPoolCL(const QvrtClTensor& tensor);

/// A tensor whose image is borrowed until the end of its scope. Its sides may be changed within the borrowed ones.
struct QvrtClScratch : QvrtClTensor {
  QvrtClScratch() = default;
  QvrtClScratch(const QvrtClScratch&) = delete;
  QvrtClScratch& operator=(const QvrtClScratch&) = delete;
  ~QvrtClScratch() { qvPutImgToPoolCL(*this); }

  /// Call once. Takes the dims and sides of `shape`; `plannedTag` comes from the layer's record.
  QvrtStatus borrow(QvrtClNetCtx& ctx, uint32_t plannedTag, const QvrtClTensor& shape) {
    static_cast<QvrtClTensor&>(*this) = {shape.dims, plannedTag, shape.channels, shape.height, shape.width};
    return qvGetImgFromPoolCL(ctx, *this);
  }
};

}  // namespace zeph
