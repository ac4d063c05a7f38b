// The executors: each enqueues the kernels of one layer and gives 0 or the first failure.
//
// They may rely on what building the net has checked: every tensor is bound to an image of its own, its sides are at
// least 1, and the shapes obey the rules in plan_rules.cpp. A geometry without a kernel is theirs to refuse.
#pragma once

#include "nn/opencl/context.h"
#include "nn/opencl/layer_records.h"

namespace zeph {

// One input, one output.

QvrtStatus qvConvLayer_cl(QvrtClNetCtx& ctx, const QvrtClConvLayer& layer, const QvrtClTensor& in,
                          const QvrtClTensor& out);
QvrtStatus qvDeconvLayer_cl(QvrtClNetCtx& ctx, const QvrtClDeconvLayer& layer, const QvrtClTensor& in,
                            const QvrtClTensor& out);
QvrtStatus qvBNLayer_cl(QvrtClNetCtx& ctx, const QvrtClBNLayer& layer, const QvrtClTensor& in, const QvrtClTensor& out);
QvrtStatus qvScaleLayer_cl(QvrtClNetCtx& ctx, const QvrtClScaleLayer& layer, const QvrtClTensor& in,
                           const QvrtClTensor& out);
QvrtStatus qvReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClReluLayer& layer, const QvrtClTensor& in,
                          const QvrtClTensor& out);
QvrtStatus qvSigmoidLayer_cl(QvrtClNetCtx& ctx, const QvrtClSigmoidLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvDropOutLayer_cl(QvrtClNetCtx& ctx, const QvrtClDropOutLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvSoftmaxLayer_cl(QvrtClNetCtx& ctx, const QvrtClSoftmaxLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvFCLayer_cl(QvrtClNetCtx& ctx, const QvrtClFCLayer& layer, const QvrtClTensor& in, const QvrtClTensor& out);
QvrtStatus qvLrnLayer_cl(QvrtClNetCtx& ctx, const QvrtClLrnLayer& layer, const QvrtClTensor& in,
                         const QvrtClTensor& out);
QvrtStatus qvInstanceNormLayer_cl(QvrtClNetCtx& ctx, const QvrtClInstanceNormLayer& layer, const QvrtClTensor& in,
                                  const QvrtClTensor& out);
QvrtStatus qvGroupNormLayer_cl(QvrtClNetCtx& ctx, const QvrtClGroupNormLayer& layer, const QvrtClTensor& in,
                               const QvrtClTensor& out);
QvrtStatus qvPoolingLayer_cl(QvrtClNetCtx& ctx, const QvrtClPoolingLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvUpSampleLayer_cl(QvrtClNetCtx& ctx, const QvrtClUpSampleLayer& layer, const QvrtClTensor& in,
                              const QvrtClTensor& out);
QvrtStatus qvResizeBilinearLayer_cl(QvrtClNetCtx& ctx, const QvrtClResizeBilinearLayer& layer, const QvrtClTensor& in,
                                    const QvrtClTensor& out);
QvrtStatus qvResizeAlignLayer_cl(QvrtClNetCtx& ctx, const QvrtClResizeAlignLayer& layer, const QvrtClTensor& in,
                                 const QvrtClTensor& out);
QvrtStatus qvFlattenLayer_cl(QvrtClNetCtx& ctx, const QvrtClFlattenLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvReshapeLayer_cl(QvrtClNetCtx& ctx, const QvrtClReshapeLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvRepackLayer_cl(QvrtClNetCtx& ctx, const QvrtClRepackLayer& layer, const QvrtClTensor& in,
                            const QvrtClTensor& out);
QvrtStatus qvPermuteLayer_cl(QvrtClNetCtx& ctx, const QvrtClPermuteLayer& layer, const QvrtClTensor& in,
                             const QvrtClTensor& out);
QvrtStatus qvShuffleChannelLayer_cl(QvrtClNetCtx& ctx, const QvrtClShuffleChannelLayer& layer, const QvrtClTensor& in,
                                    const QvrtClTensor& out);
QvrtStatus qvChannelTransposeLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelTransposeLayer& layer,
                                      const QvrtClTensor& in, const QvrtClTensor& out);
QvrtStatus qvChannelOpLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelOpLayer& layer, const QvrtClTensor& in,
                               const QvrtClTensor& out);
QvrtStatus qvTransposeLayer_cl(QvrtClNetCtx& ctx, const QvrtClTransposeLayer& layer, const QvrtClTensor& in,
                               const QvrtClTensor& out);
QvrtStatus qvTransposeHWLayer_cl(QvrtClNetCtx& ctx, const QvrtClTransposeHWLayer& layer, const QvrtClTensor& in,
                                 const QvrtClTensor& out);
QvrtStatus qvTranspose4Layer_cl(QvrtClNetCtx& ctx, const QvrtClTranspose4Layer& layer, const QvrtClTensor& in,
                                const QvrtClTensor& out);
QvrtStatus qvSpaceDepthLayer_cl(QvrtClNetCtx& ctx, const QvrtClSpaceDepthLayer& layer, const QvrtClTensor& in,
                                const QvrtClTensor& out);

// At least one input; Unpooling and PriorBox have two.

QvrtStatus qvEltwiseLayer_cl(QvrtClNetCtx& ctx, const QvrtClEltwiseLayer& layer, QvrtClTensorList inputs,
                             const QvrtClTensor& out);
QvrtStatus qvConcatLayer_cl(QvrtClNetCtx& ctx, const QvrtClConcatLayer& layer, QvrtClTensorList inputs,
                            const QvrtClTensor& out);
QvrtStatus qvChannelConcatLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelConcatLayer& layer, QvrtClTensorList inputs,
                                   const QvrtClTensor& out);
QvrtStatus qvUnpoolingLayer_cl(QvrtClNetCtx& ctx, const QvrtClUnpoolingLayer& layer, QvrtClTensorList inputs,
                               const QvrtClTensor& out);
QvrtStatus qvPriorBoxLayer_cl(QvrtClNetCtx& ctx, const QvrtClPriorBoxLayer& layer, QvrtClTensorList inputs,
                              const QvrtClTensor& out);

/// At least one output.
QvrtStatus qvSliceLayer_cl(QvrtClNetCtx& ctx, const QvrtClSliceLayer& layer, const QvrtClTensor& in,
                           QvrtClTensorList outputs);

// Layers that run as one (fusion.cpp decides which). `out` is the output of the last of them, and no vector.

/// Never in the whole-input form.
QvrtStatus qvConvReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClConvLayer& layer, const QvrtClReluLayer& relu,
                              const QvrtClTensor& in, const QvrtClTensor& out);

/// 2 x 2 or 3 x 3, with stride 2. The depthwise form activates in a launch of its own.
QvrtStatus qvDeconvReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClDeconvLayer& layer, const QvrtClReluLayer& relu,
                                const QvrtClTensor& in, const QvrtClTensor& out);

/// A plain sum of two inputs of the output's shape. It also gets, and refuses, every operation but sum, product and
/// maximum.
QvrtStatus qvEltwiseReluLayer_cl(QvrtClNetCtx& ctx, const QvrtClEltwiseLayer& layer, const QvrtClReluLayer& relu,
                                 QvrtClTensorList inputs, const QvrtClTensor& out);

/// ChannelConcat of two inputs of equal shape, ChannelTranspose, and a Reshape that changes no side.
QvrtStatus qvConcatTransposeLayer_cl(QvrtClNetCtx& ctx, const QvrtClChannelTransposeLayer& layer,
                                     QvrtClTensorList inputs, const QvrtClTensor& out);

}  // namespace zeph
