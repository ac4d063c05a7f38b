#include "nn/cpu/output_rules.h"

#include <cmath>

#include "base/numeric.h"
#include "base/result.h"
#include "nn/cpu/conv/paths.h"
#include "nn/cpu/super_net.h"
#include "nn/log.h"

namespace zeph {
namespace {

QvrtStatus Demand(bool condition, const char* failure) {
  if (condition) return 0;
  return QVRT_FAIL(QVRT_ERR_MODEL, "%s", failure);
}

class OutputRules {
 public:
  OutputRules(const QvrtLayerUnit& unit, int32_t framework) : unit_(unit), framework_(framework) {}

  /// The other types take the declared output as it is; their kernels check it.
  QvrtStatus operator()(const auto&) const { return 0; }

  QvrtStatus operator()(const QvrtBNParam&) const {
    RETURN_IF_FAILED(Demand(keepsShape(), "BN Feature-Map Size Err!\n"));
    return Demand(hasActivations(), "BN framework not support yet Err!\n");
  }

  QvrtStatus operator()(const QvrtConvParam& conv) const {
    const bool isExempt = conv.iWholeInput == 1 && out().iImgDims == 1;
    RETURN_IF_FAILED(Demand(isExempt || hasConvSize(conv), "CONV Feature-Map Size Err!\n"));
    return Demand(!inPlace(), "Conv Do Not Support Feature-Map InPlace Err!\n");
  }

  QvrtStatus operator()(const QvrtDeconvLayer& deconv) const {
    const auto fullSide = [](int64_t side, int64_t kernel, int64_t stride, int64_t dilation) {
      return (side - 1) * stride + (kernel - 1) * dilation + 1;
    };
    const int64_t height = fullSide(in().iImgHgt, deconv.iKnlSize_h, deconv.iStride_h, deconv.iDilation_h);
    const int64_t width = fullSide(in().iImgWth, deconv.iKnlSize_w, deconv.iStride_w, deconv.iDilation_w);
    const bool isFull = height == out().iImgHgt && width == out().iImgWth;
    const bool isCropped = height > out().iImgHgt || width > out().iImgWth;
    return Demand(isFull || isCropped, "DECONV Feature-Map Size Err!\n");
  }

  QvrtStatus operator()(const QvrtPoolingLayer& pool) const {
    if (pool.iIsGlobalPool == 1) return 0;
    if (framework_ != QVRT_FRAMEWORK_FLOOR && !hasActivations()) {
      return QVRT_FAIL(QVRT_ERR_POOL_PARAM,
                       "ERROR: Training Frame Only Support (Caffe, Tensorflow, Pytorch, Maxnet) .\n");
    }
    const QvrtPad& pad = pool.stPoolPad;
    const int height = pooledSide(int64_t{in().iImgHgt} + pad.iPadTop + pad.iPadBottom, pool.iKernelHgt,
                                  pool.iStrideHgt, out().iImgHgt);
    const int width = pooledSide(int64_t{in().iImgWth} + pad.iPadLeft + pad.iPadRight, pool.iKernelWth, pool.iStrideWth,
                                 out().iImgWth);
    if (height == out().iImgHgt && width == out().iImgWth) return 0;
    return QVRT_FAIL(
        QVRT_ERR_MODEL, "POOL Feature-Map Size Err! %d %d %d %d %d %d Pad:%d %d %d %d Knl:%d %d Std: %d %d \n",
        in().iImgHgt, in().iImgWth, out().iImgHgt, out().iImgWth, height, width, pad.iPadTop, pad.iPadBottom,
        pad.iPadLeft, pad.iPadRight, pool.iKernelWth, pool.iKernelHgt, pool.iStrideHgt, pool.iStrideWth);
  }

  QvrtStatus operator()(const QvrtFCLayer&) const {
    if (out().iImgDims == 1) return 0;
    return QVRT_FAIL(QVRT_ERR_MODEL, "FC Out-Img Dim ERR: C:%d H:%d W:%d", out().iImgChnl, out().iImgHgt,
                     out().iImgWth);
  }

  // Three of the messages about placement name another layer type. They are established texts.

  QvrtStatus operator()(const QvrtReluLayer&) const {
    RETURN_IF_FAILED(Demand(keepsShape(), "Relu Feature-Map Size Err!\n"));
    RETURN_IF_FAILED(Demand(hasActivations(), "RELU framework not support yet Err!\n"));
    return Demand(inPlace() || framework_ == QVRT_FRAMEWORK_SAME, "BN Do Not Support Feature-Map OutPlace Err!\n");
  }

  QvrtStatus operator()(const QvrtSigmoidLayer&) const {
    RETURN_IF_FAILED(Demand(keepsShape(), "Sigmoid Feature-Map Size Err!\n"));
    RETURN_IF_FAILED(Demand(hasActivations(), "Sigmoid framwork not support yet Err!\n"));
    return Demand(inPlace() || framework_ == QVRT_FRAMEWORK_SAME, "Scale Do Not Support Feature-Map OutPlace Err!\n");
  }

  QvrtStatus operator()(const QvrtSoftmaxLayer&) const {
    RETURN_IF_FAILED(Demand(keepsShape(), "SOFT Feature-Map Size Err!\n"));
    return Demand(inPlace(), "Relu Do Not Support Feature-Map OutPlace Err!\n");
  }

  QvrtStatus operator()(const QvrtScaleLayer&) const {
    RETURN_IF_FAILED(Demand(keepsShape(), "Scale Feature-Map Size Err!\n"));
    return Demand(inPlace(), "Scale Do Not Support Feature-Map OutPlace Err!\n");
  }

  QvrtStatus operator()(const QvrtDropOutLayer&) const {
    return Demand(keepsShape(), "DropOut Feature-Map Size Err!\n");
  }
  QvrtStatus operator()(const QvrtEltwiseParam&) const { return Demand(keepsShape(), "ELT Feature-Map Size Err!\n"); }
  QvrtStatus operator()(const QvrtLrnLayer&) const { return keepsShape() ? 0 : QVRT_ERR_MODEL; }

 private:
  const QvrtImg& in() const { return unit_.input(); }
  const QvrtImg& out() const { return unit_.output(); }
  bool keepsShape() const { return qvSameShape(in(), out()); }
  bool inPlace() const { return !unit_.iOutOfPlace; }

  /// The frameworks for which BN, Relu and Sigmoid exist.
  bool hasActivations() const { return framework_ == QVRT_FRAMEWORK_CEIL || framework_ == QVRT_FRAMEWORK_SAME; }

  bool hasConvSize(const QvrtConvParam& conv) const {
    const int64_t height = int64_t{in().iImgHgt} + conv.stPad.iPadTop + conv.stPad.iPadBottom;
    const int64_t width = int64_t{in().iImgWth} + conv.stPad.iPadLeft + conv.stPad.iPadRight;
    return conv.iStride_h >= 1 && conv.iStride_w >= 1 &&
           qvConvOutputSide(height, conv.iKnlSize_h, conv.iStride_h, conv.iDilation_h) == out().iImgHgt &&
           qvConvOutputSide(width, conv.iKnlSize_w, conv.iStride_w, conv.iDilation_w) == out().iImgWth;
  }

  /// 0, which no image has, for a stride below 1.
  int pooledSide(int64_t padded, int kernel, int stride, int declared) const {
    if (stride < 1) return 0;
    if (framework_ == QVRT_FRAMEWORK_SAME) return declared;
    const float steps = static_cast<float>(padded - kernel) / static_cast<float>(stride);
    return SaturateCast<int>((framework_ == QVRT_FRAMEWORK_CEIL ? std::ceil(steps) : std::floor(steps)) + 1);
  }

  const QvrtLayerUnit& unit_;
  int32_t framework_;
};

}  // namespace

QvrtStatus qvCheckLayerOutput(const QvrtLayerUnit& unit, int32_t framework) {
  return std::visit(OutputRules(unit, framework), unit.stLayerParam);
}

}  // namespace zeph
