#include "nn/cpu/layers/eltwise.h"

#include <cmath>
#include <functional>

#include "base/result.h"
#include "base/vectorised.h"
#include "nn/cpu/border_copy.h"
#include "nn/log.h"

namespace zeph {
namespace {

using Inputs = std::span<const QvrtImg>;

/// `output` may be either operand.
template <typename Operation>
ZEPH_VECTORISED void Combine(const QvrtImg& first, const QvrtImg& second, Operation operation, const QvrtImg& output) {
  const int area = output.area();
  for (int c = 0; c < output.iImgChnl; ++c) {
    const float *a = first.plane(c), *b = second.plane(c);
    float* result = output.plane(c);
    for (int i = 0; i < area; ++i) result[i] = operation(a[i], b[i]);
  }
}

template <typename Operation>
ZEPH_VECTORISED void ApplyPerChannel(const QvrtImg& input, const float* coefficients, const QvrtImg& output) {
  for (int c = 0; c < output.iImgChnl; ++c) {
    const float* values = input.plane(c);
    const float coefficient = coefficients[c];
    float* result = output.plane(c);
    for (int i = 0; i < output.iImgPitch; ++i) result[i] = Operation{}(coefficient, values[i]);
  }
}

bool SameLayout(const QvrtImg& a, const QvrtImg& b) { return qvSameShape(a, b) && a.iImgPitch == b.iImgPitch; }

QvrtStatus CheckLayouts(Inputs inputs, const QvrtImg& output) {
  for (const QvrtImg& input : inputs) {
    if (!input.pfImgData) return QVRT_ERR_ELTWISE_NULL;
    if (!SameLayout(input, output)) return QVRT_ERR_ELTWISE_PARAM;
  }
  return 0;
}

QvrtStatus CheckOperands(Inputs inputs, const QvrtImg& output) {
  return inputs.size() < 2 || !output.pfImgData ? QVRT_ERR_ELTWISE_PARAM : CheckLayouts(inputs, output);
}

QvrtStatus qvEltwiseMax_neon(Inputs inputs, const QvrtImg& output) {
  RETURN_IF_FAILED(CheckOperands(inputs, output));
  const auto larger = [](float a, float b) { return a > b ? a : b; };
  Combine(inputs[0], inputs[1], larger, output);
  for (const QvrtImg& input : inputs.subspan(2)) Combine(input, output, larger, output);
  return 0;
}

QvrtStatus qvEltwiseSum_neon(Inputs inputs, const QvrtVect& coefficients, const QvrtImg& output) {
  RETURN_IF_FAILED(CheckOperands(inputs, output));
  const float* weights = coefficients.pfVectData;
  if (!weights) {
    Combine(inputs[0], inputs[1], std::plus<float>{}, output);
    for (const QvrtImg& input : inputs.subspan(2)) Combine(output, input, std::plus<float>{}, output);
    return 0;
  }
  if (coefficients.iVectLenth != std::ssize(inputs)) return QVRT_ERR_ELTWISE_PARAM;
  for (size_t k = 1; k < inputs.size(); ++k) {
    const float sumWeight = k == 1 ? weights[0] : 1, weight = weights[k];
    const auto accumulate = [=](float sum, float value) { return std::fma(weight, value, sumWeight * sum); };
    Combine(k == 1 ? inputs[0] : output, inputs[k], accumulate, output);
  }
  return 0;
}

/// Replaces `factor`, unless it has the output's layout, with a centred copy in `storage` that has.
QvrtStatus Widen(const QvrtImg& output, QvrtScratchImg& storage, QvrtImg& factor) {
  if (SameLayout(factor, output)) return 0;
  const int rows = output.iImgHgt - factor.iImgHgt, columns = output.iImgWth - factor.iImgWth;
  const QvrtPad pad = {rows / 2, rows - rows / 2, columns / 2, columns - columns / 2, QVRT_PAD_REPLICATE, 1, 0};
  // Without memory the data stays null, which the copy reports.
  if (!storage.pfImgData) static_cast<void>(storage.allocate(output.iImgChnl, output.iImgHgt, output.iImgWth));
  RETURN_IF_FAILED(qvPadImg3D(factor, pad, storage));
  factor = storage;
  return 0;
}

QvrtStatus qvEltwiseProd_neon(Inputs inputs, const QvrtImg& output) {
  if (inputs.size() < 2) return QVRT_ERR_ELTWISE_PARAM;
  if (!output.pfImgData) return QVRT_ERR_ELTWISE_NULL;
  for (const QvrtImg& input : inputs) {
    if (!input.pfImgData) return QVRT_ERR_ELTWISE_NULL;
    if (input.iImgChnl != output.iImgChnl) return QVRT_ERR_ELTWISE_PARAM;
  }
  QvrtScratchImg firstStorage, factorStorage;
  QvrtImg product = inputs[0];
  RETURN_IF_FAILED(Widen(output, firstStorage, product));
  for (QvrtImg factor : inputs.subspan(1)) {
    RETURN_IF_FAILED(Widen(output, factorStorage, factor));
    Combine(product, factor, std::multiplies<float>{}, output);
    product = output;
  }
  return 0;
}

template <typename Operation>
QvrtStatus ApplyChannelCoefficients(Inputs inputs, const QvrtVect& coefficients, const QvrtImg& output) {
  if (!output.pfImgData) {
    return QVRT_FAIL(QVRT_ERR_ELTWISE_PARAM, "pstInpImgPtr, pstOutImgPtr, pstCoefPtr, pfOutData error");
  }
  if (coefficients.iVectLenth != output.iImgChnl) {
    return QVRT_FAIL(QVRT_ERR_ELTWISE_PARAM, "iVectLenth: %d, iImgChnl: %d", coefficients.iVectLenth, output.iImgChnl);
  }
  RETURN_IF_FAILED(CheckLayouts(inputs, output));
  if (!inputs.empty()) ApplyPerChannel<Operation>(inputs.back(), coefficients.pfVectData, output);
  return 0;
}

constexpr auto qvEltwiseChannelScale_neon = ApplyChannelCoefficients<std::multiplies<float>>;
constexpr auto qvEltwiseChannelAdd_neon = ApplyChannelCoefficients<std::plus<float>>;

}  // namespace

QvrtStatus qvEltwise_neon(const QvrtTensVec& inputs, const QvrtEltwiseParam& param, const QvrtTensVec& outputs) {
  if (outputs.iTensLen != 1) return QVRT_FAIL(QVRT_ERR_ELTWISE_PARAM, "iTensLen: %d\n", outputs.iTensLen);
  const QvrtImg& output = *outputs.pstTensData;
  switch (param.enEltOp) {
    case QVRT_ELTWISE_PRODUCT:
      return qvEltwiseProd_neon(inputs.span(), output);
    case QVRT_ELTWISE_SUM:
      return qvEltwiseSum_neon(inputs.span(), param.stCoefData, output);
    case QVRT_ELTWISE_MAX:
      return qvEltwiseMax_neon(inputs.span(), output);
    case QVRT_ELTWISE_CHANNEL_SCALE:
      return qvEltwiseChannelScale_neon(inputs.span(), param.stCoefData, output);
    case QVRT_ELTWISE_CHANNEL_ADD:
      return qvEltwiseChannelAdd_neon(inputs.span(), param.stCoefData, output);
    default:
      return QVRT_FAIL(QVRT_ERR_ELTWISE_PARAM, "op_elewize not supported  \n");
  }
}

}  // namespace zeph
