// Layers of many inputs whose kernels take two.
#pragma once

#include "nn/opencl/pool.h"

namespace zeph {

/// Folds two or more inputs from the left. `combine(k, soFar, result)` launches the step that takes in input k; it may
/// give `result`, which comes in the shape of `out`, smaller sides. The layer's two scratch images take turns holding
/// what lies between the steps.
template <typename Layer, typename Combine>
QvrtStatus qvFoldPairwiseCL(QvrtClNetCtx& ctx, const Layer& layer, QvrtClTensorList inputs, const QvrtClTensor& out,
                            const Combine& combine) {
  QvrtClScratch between[2];
  if (inputs.size() > 2) {
    RETURN_IF_FAILED(between[0].borrow(ctx, layer.uTmpTag, out));
    RETURN_IF_FAILED(between[1].borrow(ctx, layer.uTmpTag1, out));
  }
  QvrtClTensor soFar = inputs[0];
  for (size_t k = 1; k < inputs.size(); ++k) {
    QvrtClTensor result = k + 1 == inputs.size() ? out : between[(k - 1) % 2];
    RETURN_IF_FAILED(combine(k, soFar, result));
    soFar = result;
  }
  return 0;
}

}  // namespace zeph
