/*
 * Copies an image into one with other sides, shifted by the top and left pads. For padding, the
 * fill type selects one of three kernels, and qvBorrowPaddedCL first sizes and borrows the target.
 * Cropping is the same shift with the signs reversed.
 */
#include "nn/opencl/layers/border.h"

#include "nn/opencl/geometry.h"
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/tiles.h"

namespace zeph {
namespace {

constexpr QvrtClLauncher kConstant = {"qvPadConstKernel"};
constexpr QvrtClLauncher kEdge = {"qvPadEdgeKernel"};
constexpr QvrtClLauncher kBuffer = {"qvPadBufferKernel", kQvrtClAnyLocalSize};
constexpr QvrtClLauncher kCrop = {"qvCropKernel", {8, 4, 8}};

}  // namespace

QvrtStatus qvMakeBorder3D_cl(QvrtClNetCtx& ctx, const QvrtPad& pad, const QvrtClTensor& source,
                             const QvrtClTensor& padded) {
  // The refused type must be caught here, since the last arm of the choice below would treat it as
  // edge replication. Callers test iPadFlag first, as unpadded input is an error here and not a
  // plain copy.
  if (pad.iPadFlag != 1 || pad.enPadType == QVRT_CL_PAD_REFUSED) return QVRT_CL_ERR_BORDER;
  const QvrtClLauncher& kernel = pad.enPadType == QVRT_PAD_CONSTANT    ? kConstant
                                 : pad.enPadType == QVRT_CL_PAD_BUFFER ? kBuffer
                                                                       : kEdge;
  return qvLaunchTilesCL(ctx, kernel, padded, source, padded, qvSidesCL(source), pad.iPadLeft, pad.iPadTop,
                         pad.fPadValue);
}

QvrtStatus qvBorrowPaddedCL(QvrtClNetCtx& ctx, uint32_t tag, const QvrtPad& pad, const QvrtClTensor& source,
                            QvrtClScratch& padded) {
  RETURN_IF_FAILED(padded.borrow(ctx, tag, qvPaddedCL(source, pad)));
  return qvMakeBorder3D_cl(ctx, pad, source, padded);
}

QvrtStatus qvCropBorder3D_cl(QvrtClNetCtx& ctx, const QvrtPad& pad, const QvrtClTensor& full, const QvrtClTensor& out) {
  // With left and top pads of 1 the offsets are -1, so output (0, 0) takes full (1, 1). The right
  // and bottom pads are not read: the sides of `out` end the copy.
  return qvLaunchTilesCL(ctx, kCrop, out, full, out, qvSidesCL(full), -pad.iPadLeft, -pad.iPadTop, pad.fPadValue);
}

}  // namespace zeph
