/*
 * Places maps one behind another along a chosen axis. A first pass over the inputs checks sizes
 * and pointers and adds up the lengths, and a second one copies, so a refused call leaves the
 * output untouched.
 */
#include "nn/cpu/layers/concat.h"

#include "nn/cpu/layers/axis.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// Vectors never get here, as their extents off the joined axis are all 1. A three-dimensional
// mismatch along the width logs nothing.
void LogMismatch(const QvrtImg& first, const QvrtImg& other, int index, QvrtAxis axis) {
  if (first.iImgDims == 2 && axis == QVRT_AXIS_W) {
    QVRT_LOG("iInpImgHgt: %d, pstInpTensor->pstTensData[%d].iImgHgt: %d\n", first.iImgHgt, index, other.iImgHgt);
  } else if (first.iImgDims == 2) {
    QVRT_LOG("pstInpTensor->pstTensData[0].iImgWth: %d, pstInpTensor->pstTensData[%d].iImgWth: %d\n", first.iImgWth,
             index, other.iImgWth);
  } else if (axis != QVRT_AXIS_W) {
    const bool alongRows = axis == QVRT_AXIS_H;
    const char* field = alongRows ? "iImgChnl" : "iImgHgt";
    QVRT_LOG(
        "pstInpTensor->pstTensData[0].iImgWth: %d, pstInpTensor->pstTensData[%d].iImgWth: %d, "
        "pstInpTensor->pstTensData[0].%s: %d, pstInpTensor->pstTensData[%d].%s: %d\n",
        first.iImgWth, index, other.iImgWth, field, alongRows ? first.iImgChnl : first.iImgHgt, index, field,
        alongRows ? other.iImgChnl : other.iImgHgt);
  }
}

}  // namespace

QvrtStatus qvConcat(const QvrtTensVec& inputs, int32_t axisCode, const QvrtImg& output) {
  // An empty list counts as success, and the output is not looked at.
  if (inputs.iTensLen < 1) return 0;
  const QvrtImg& first = inputs.pstTensData[0];
  const int dims = first.iImgDims;
  const std::optional<QvrtAxis> axis = qvDecodeAxis(axisCode, dims);
  if (!axis && dims == 2) return QVRT_REFUSE(QVRT_ERR_CONCAT, "iAxis: %d \n", axisCode);
  if (!axis && dims == 3) return QVRT_REFUSE(QVRT_ERR_CONCAT, "iAxis: %d\n", axisCode);
  if (!axis) return QVRT_REFUSE(QVRT_ERR_CONCAT, "concat not supported\n");

  const QvrtExtent firstSize = qvExtent(first, dims), outputSize = qvExtent(output, dims);
  // Summed in 64 bits, so that the total cannot wrap round to the output's length.
  int64_t joinedLength = 0;
  for (int i = 0; i < inputs.iTensLen; ++i) {
    const QvrtImg& input = inputs.pstTensData[i];
    if (!qvSameAcrossAxis(qvExtent(input, dims), firstSize, *axis)) {
      LogMismatch(first, input, i, *axis);
      return QVRT_ERR_CONCAT;
    }
    if (!input.pfImgData) return QVRT_ERR_CONCAT;
    joinedLength += qvExtent(input, dims)[*axis];
  }
  if (!output.pfImgData || !qvSameAcrossAxis(outputSize, firstSize, *axis) || joinedLength != outputSize[*axis]) {
    return QVRT_ERR_CONCAT;
  }

  // Moves along the joined axis only: inputs of 16, 32 and 8 channels start at channels 0, 16 and
  // 48.
  QvrtExtent position{};
  for (const QvrtImg& input : inputs.span()) {
    const QvrtExtent size = qvExtent(input, dims);
    qvCopyBlock(input, {}, output, position, size);
    position[*axis] += size[*axis];
  }
  return 0;
}

}  // namespace zeph
