/*
 * Cuts a feature map into consecutive pieces along one axis, one piece per output. A first pass
 * checks every output and a second one copies, so a refused call has written nothing.
 */
#include "nn/cpu/layers/slice.h"

#include "nn/cpu/layers/axis.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {

QvrtStatus qvSlice(const QvrtImg& input, int32_t axisCode, const QvrtTensVec& outputs) {
  const int dims = input.iImgDims;
  const std::optional<QvrtAxis> axis = qvDecodeAxis(axisCode, dims);
  if (!axis && (dims == 2 || dims == 3))
    return QVRT_REFUSE(QVRT_ERR_SLICE_SHAPE, "Dims: %d,  Axis: %d\n", dims, axisCode);
  if (!axis) return QVRT_REFUSE(QVRT_ERR_SLICE_SHAPE, "slice not supported\n");

  const QvrtExtent inputSize = qvExtent(input, dims);
  // The running total may stay below the input's length but not exceed it: for a length of 10,
  // outputs of 4 and 4 pass, and a further 3 makes 11 and is refused.
  int64_t takenLength = 0;
  for (const QvrtImg& output : outputs.span()) {
    if (!input.pfImgData || !output.pfImgData) return QVRT_ERR_SLICE_NULL;
    const QvrtExtent size = qvExtent(output, dims);
    takenLength += size[*axis];
    if (!qvSameAcrossAxis(size, inputSize, *axis) || takenLength > inputSize[*axis]) return QVRT_ERR_SLICE_SHAPE;
  }

  QvrtExtent position{};
  for (const QvrtImg& output : outputs.span()) {
    const QvrtExtent size = qvExtent(output, dims);
    qvCopyBlock(input, position, output, {}, size);
    // Only the chosen axis advances, so outputs of 4 and 3 are read from offsets 0 and 4.
    position[*axis] += size[*axis];
  }
  return 0;
}

}  // namespace zeph
