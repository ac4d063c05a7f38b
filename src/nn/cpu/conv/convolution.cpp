/*
 * Convolves feature maps on the CPU in two ways. The general way checks all parameters, splits
 * input, weights, bias and output into equal groups and passes each group to the dispatcher. The
 * other handles a kernel exactly as large as the input, where each channel reduces to a single dot
 * product. It has its own size checks and reads neither stride, padding, dilation nor group count.
 */
#include "nn/cpu/conv/convolution.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/result.h"
#include "nn/cpu/conv/paths.h"
#include "nn/log.h"

namespace zeph {
namespace {

QvrtStatus CheckPointers(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  const void *source = input.pfImgData, *weights = param.stKnlMat.pfMatData, *target = output.pfImgData;
  const void* bias = param.stBiasData.pfVectData;
  if (!source || !weights || !target) return QVRT_FAIL(QVRT_ERR_CONV_NULL, " %p %p %p ", source, weights, target);
  // Only the value 1 switches the bias on, here and wherever it is used below. With any other
  // value a null bias is accepted.
  if (!bias && param.iBiasTerm == 1) return QVRT_FAIL(QVRT_ERR_CONV_NULL, "bias: %p,  iBiasTerm: %d \n", bias, 1);
  return 0;
}

QvrtStatus CheckRanges(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  const QvrtPad& pad = param.stPad;
  if (input.iImgWth < 1 || input.iImgHgt < 1) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "width: %d,  height: %d\n", input.iImgWth, input.iImgHgt);
  }
  if (param.iKnlSize_w < 1 || param.iKnlSize_h < 1) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "k_width: %d, k_height: %d \n", param.iKnlSize_w, param.iKnlSize_h);
  }
  if (std::min({pad.iPadLeft, pad.iPadRight, pad.iPadTop, pad.iPadBottom}) < 0) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "pad_w_lft: %d, pad_w_rgt: %d, pad_h_top: %x, pad_h_dwn: %x  \n",
                     pad.iPadLeft, pad.iPadRight, pad.iPadTop, pad.iPadBottom);
  }
  if (std::min({output.iImgChnl, output.iImgHgt, output.iImgWth}) < 1) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "output_num: %d, iOutImgH: %d, iOutImgW: %x  \n", output.iImgChnl,
                     output.iImgHgt, output.iImgWth);
  }
  if (param.iStride_w < 1 || param.iStride_h < 1) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "stride_w: %d, stride_h: %d \n", param.iStride_w, param.iStride_h);
  }
  return 0;
}

// Each group takes an equal share of both channel counts: 4 groups over 32 inputs and 64 outputs
// get 8 and 16 each. This has to pass before ConvolveGroups divides by the group count.
QvrtStatus CheckGroups(int groups, int inputs, int outputs) {
  if (groups == 1) return 0;
  if (groups < 2 || groups > outputs || groups > inputs) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "iGroupNum: %d, channel_num: %d,  output_num: %d\n", groups, inputs, outputs);
  }
  if (inputs % groups != 0 || outputs % groups != 0) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "%d, %d \n", inputs % groups, outputs % groups);
  }
  return 0;
}

// The output must have exactly the size that the padded input, kernel, stride and dilation give;
// it is neither cropped nor filled up. The sums are in 64 bits because large paddings could
// overflow an int, and they are saturated only for the log.
QvrtStatus CheckWindow(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  const auto narrow = [](int64_t value) { return SaturateCast<int>(value); };
  const int64_t paddedHeight = int64_t{input.iImgHgt} + param.stPad.iPadTop + param.stPad.iPadBottom;
  const int64_t paddedWidth = int64_t{input.iImgWth} + param.stPad.iPadLeft + param.stPad.iPadRight;
  const int64_t height = qvConvOutputSide(paddedHeight, param.iKnlSize_h, param.iStride_h, param.iDilation_h);
  const int64_t width = qvConvOutputSide(paddedWidth, param.iKnlSize_w, param.iStride_w, param.iDilation_w);
  if (output.iImgHgt != height || output.iImgWth != width) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "iOutImgH: %d, iOutImgH_: %d, iOutImgW: %d, iOutImgW_: %d \n", output.iImgHgt,
                     narrow(height), output.iImgWth, narrow(width));
  }
  if (param.iDilation_h < 1 || param.iDilation_w < 1) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "iDilation_h: %d, iDilation_w: %d \n", param.iDilation_h, param.iDilation_w);
  }
  // The span is what a dilated kernel covers: size 3 at dilation 2 reaches over 5 samples, and the
  // padded input must be at least that large.
  const int64_t spanHeight = int64_t{param.iKnlSize_h - 1} * param.iDilation_h + 1;
  const int64_t spanWidth = int64_t{param.iKnlSize_w - 1} * param.iDilation_w + 1;
  if (paddedHeight < spanHeight || paddedWidth < spanWidth) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM, "size_h_c: %d, size_h_p: %d, size_w_c: %d, size_w_p: %d   \n",
                     narrow(spanHeight), narrow(paddedHeight), narrow(spanWidth), narrow(paddedWidth));
  }
  // An even kernel side is accepted only with a dilation of 1 along that side.
  const int oddHeight = param.iKnlSize_h % 2, oddWidth = param.iKnlSize_w % 2;
  if ((!oddHeight && param.iDilation_h > 1) || (!oddWidth && param.iDilation_w > 1)) {
    return QVRT_FAIL(QVRT_ERR_CONV_PARAM,
                     "iDilation_h: %d, iDilation_w: %d, (k_height / 2): %d, (k_width  / 2): %d   \n", param.iDilation_h,
                     param.iDilation_w, oddHeight, oddWidth);
  }
  return 0;
}

// A failure in a later group leaves the output of the earlier ones written. The scratch is
// declared outside the loop so that all groups share it.
QvrtStatus ConvolveGroups(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  RETURN_IF_FAILED(vlmParamCheck(input, param, output));
  const int inputs = input.iImgChnl / param.iGroupNum, outputs = output.iImgChnl / param.iGroupNum;
  // With 8 inputs, 16 outputs and a 3 x 3 kernel a group has 1152 weights, so group 2 starts at
  // weight 2304, bias 32, input channel 16 and output channel 32. The weights must hold that many
  // for every group, in group order.
  const ptrdiff_t weightsPerGroup = ptrdiff_t{outputs} * inputs * param.iKnlSize_h * param.iKnlSize_w;
  QvrtConvScratch scratch;
  for (int group = 0; group < param.iGroupNum; ++group) {
    const QvrtConvPart part = {input.channels(group * inputs, inputs),
                               param.stKnlMat.pfMatData + group * weightsPerGroup,
                               param.iBiasTerm == 1 ? param.stBiasData.pfVectData + group * outputs : nullptr,
                               output.channels(group * outputs, outputs)};
    RETURN_IF_FAILED(qvConvDispatch_neon(part, param, scratch));
  }
  return 0;
}

/// In four interleaved partial sums; the bias comes between them and the leftover products.
float DotProduct(const float* values, const float* weights, int count, float bias) {
  // Float addition depends on its order, so changing the lanes or the place of the bias can change
  // the last bits of a result. For a count of 10, two rounds of four fill the lanes, and values 8
  // and 9 are added after the bias.
  float partial[4] = {};
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int lane = 0; lane < 4; ++lane) partial[lane] += values[i + lane] * weights[i + lane];
  }
  float sum = partial[0] + partial[1] + partial[2] + partial[3] + bias;
  for (; i < count; ++i) sum += values[i] * weights[i];
  return sum;
}

}  // namespace

// The first failing check decides the status: null data is reported before a bad range, and the
// window is computed only once sizes and strides are known to be positive.
QvrtStatus vlmParamCheck(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  RETURN_IF_FAILED(CheckPointers(input, param, output));
  RETURN_IF_FAILED(CheckRanges(input, param, output));
  RETURN_IF_FAILED(CheckGroups(param.iGroupNum, input.iImgChnl, output.iImgChnl));
  return CheckWindow(input, param, output);
}

QvrtStatus qvConvGroups_neon(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  const QvrtStatus status = ConvolveGroups(input, param, output);
  if (status != 0) QVRT_LOG("%x \n", status);
  return status;
}

QvrtStatus qvConvWholeInput_neon(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  if (param.iKnlSize_h != input.iImgHgt || param.iKnlSize_w != input.iImgWth) {
    return QVRT_FAIL(QVRT_ERR_CONV_WHOLE_INPUT,
                     "input size or kernel error iKnlSize_h: %d,  iInpImgHgt: %d, iKnlSize_w: %d, iInpImgWth: %d \n",
                     param.iKnlSize_h, input.iImgHgt, param.iKnlSize_w, input.iImgWth);
  }
  RETURN_IF_FAILED(CheckPointers(input, param, output));
  const int channels = input.iImgChnl, area = input.area();
  // A dense output holds the results side by side. Otherwise each result goes to the first element
  // of its own plane, and the rest of the plane is not written.
  const bool isDense = output.iImgDims == 1 || output.iImgChnl == 1, hasBias = param.iBiasTerm == 1;
  // A dense output must have exactly one element per channel, while weights and bias may be longer
  // than needed. For 512 channels of 7 x 7 at least 25088 weights are required.
  const bool fits = (isDense ? output.area() : output.iImgChnl) == channels &&
                    int64_t{param.stKnlMat.iMatHgt} * param.stKnlMat.iMatWth >= int64_t{channels} * area &&
                    (!hasBias || param.stBiasData.iVectLenth >= channels);
  if (!fits) return QVRT_ERR_CONV_WHOLE_INPUT;

  for (int c = 0; c < channels; ++c) {
    float* target = isDense ? output.pfImgData + c : output.plane(c);
    *target = DotProduct(input.plane(c), param.stKnlMat.pfMatData + c * area, area,
                         hasBias ? param.stBiasData.pfVectData[c] : 0);
  }
  return 0;
}

}  // namespace zeph
