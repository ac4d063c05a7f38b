// Reading the weight array: the block of every layer type, and its layout on the device.
#include "base/numeric.h"
#include "nn/opencl/net_build.h"
#include "nn/opencl/transfer.h"

namespace zeph {
namespace {

constexpr QvrtStatus kEltwiseUploadFailed = 0x1100103;

using Floats = Vector<float>;

/// Replaces any failure with `code`.
QvrtStatus FailAs(QvrtStatus code, QvrtStatus status) { return status == 0 ? 0 : code; }

/// Weights as rows of equally long runs, each of which starts a texel on the device.
struct WeightLayout {
  int64_t rows;
  int64_t runsPerRow;
  int64_t runLength;

  /// Asked without forming a product, which a damaged description could make overflow.
  bool holdsExactly(int64_t count) const {
    return count % runLength == 0 && count / runLength % runsPerRow == 0 && count / runLength / runsPerRow == rows;
  }
};

/// Deconvolution weights in the order of a convolution, [group][output][input][tap]. Models of framework 170 store
/// them as [group][input][output][tap], the others already in that order.
Floats OutputMajor(const Floats& stored, const WeightLayout& layout, int64_t groups, bool inputMajor, bool turned) {
  const int64_t inputs = layout.runsPerRow, outputs = layout.rows / groups, taps = layout.runLength;
  Floats ordered(stored.size());
  for (int64_t row = 0; row < layout.rows; ++row) {
    for (int64_t input = 0; input < inputs; ++input) {
      float* kernel = &ordered[(row * inputs + input) * taps];
      const int64_t from =
          inputMajor ? (row / outputs * inputs + input) * outputs + row % outputs : row * inputs + input;
      std::copy_n(&stored[from * taps], taps, kernel);
      if (turned) std::reverse(kernel, kernel + taps);
    }
  }
  return ordered;
}

/// The create step of every layer type. Its caller checks that the weight array has not run out.
class BlockUploader {
 public:
  BlockUploader(const QvrtClNet& net, std::span<const InpImgMeanNormInfCL> netInputs, QvrtParamReader& block,
                const QvrtClLayerUnit& unit)
      : net_(net),
        env_(*net.stCtx.stEnv),
        netInputs_(netInputs),
        block_(block),
        out_(unit.outputs.front()),
        in_(unit.inputs.empty() ? out_ : unit.inputs.front()) {}

  /// Most types have no block.
  template <typename Layer>
  QvrtStatus operator()(Layer&) {
    return 0;
  }

  QvrtStatus operator()(QvrtClInpImgLayer& layer) {
    const InpImgMeanNormInfCL* record = qvFindInputRecordCL(net_, netInputs_, out_);
    if (!record || record->iShape < 0 || record->iShape > 2) return QVRT_CL_ERR_MODEL;
    layer.iPixelFmt = record->uiPixelFmt;
    layer.bMean = record->iHasMean;
    layer.bNorm = record->iHasNorm;
    const auto uploadIf = [&](int32_t flag, std::span<const float> values, QvrtClParamBuf& array) -> QvrtStatus {
      if (flag != 1) return 0;
      if (record->iShape != 0 || std::ssize(values) < out_.channels) return QVRT_CL_ERR_MODEL;
      return FailAs(QVRT_CL_ERR_NO_MEMORY, upload(values.first(out_.channels), array));
    };
    RETURN_IF_FAILED(uploadIf(layer.bMean, record->mean, layer.stMeanBuf));
    return uploadIf(layer.bNorm, record->norm, layer.stNormBuf);
  }

  QvrtStatus operator()(QvrtClConvLayer& layer) {
    RETURN_IF_FAILED(checkGroups(layer));
    const int64_t inputs = in_.channels / layer.iGroup, height = layer.window.iKernelHgt,
                  width = layer.window.iKernelWth;
    WeightLayout layout = {out_.channels, inputs, height * width};
    if (layer.iLayoutFlag == 1) {
      layout = {out_.parameterCount(), inputs * height, width};
    } else if (height * width == 1) {
      layout = {out_.channels, 1, inputs};
    }
    Floats weights;
    RETURN_IF_FAILED(readWeights(layout, weights));
    RETURN_IF_FAILED(uploadWeights(weights, layout, layer.stWeights));
    return uploadBias(layer.iHasBias, layout.rows, layer.stBias);
  }

  QvrtStatus operator()(QvrtClDeconvLayer& layer) {
    RETURN_IF_FAILED(checkGroups(layer));
    const WeightLayout layout = {out_.channels, in_.channels / layer.iGroup,
                                 layer.window.iKernelHgt * layer.window.iKernelWth};
    if (layout.runLength == 1) return QVRT_CL_ERR_WEIGHTS;
    Floats weights;
    RETURN_IF_FAILED(readWeights(layout, weights));
    const bool inputMajor = net_.stHeader.iFramework == QVRT_FRAMEWORK_CEIL;
    const bool runsAsConvolution = layer.window == QvrtClWindow::Square(3);
    RETURN_IF_FAILED(uploadWeights(OutputMajor(weights, layout, layer.iGroup, inputMajor, runsAsConvolution), layout,
                                   layer.stWeights));
    return FailAs(QVRT_CL_ERR_WEIGHTS, uploadBias(layer.iHasBias, layout.rows, layer.stBias));
  }

  QvrtStatus operator()(QvrtClFCLayer& layer) {
    WeightLayout layout = {out_.count(), int64_t{in_.channels} * in_.height, in_.width};
    if (in_.dims == 1) {
      layout = {out_.count(), 1, in_.count()};
    } else if (in_.dims == 3 && out_.dims == 3 && (out_.height > 1 || out_.width > 1)) {
      layout = {out_.channels, 1, in_.channels};
    }
    Floats weights;
    RETURN_IF_FAILED(readWeights(layout, weights));
    RETURN_IF_FAILED(uploadWeights(weights, layout, layer.stWeights));
    return FailAs(QVRT_CL_ERR_WEIGHTS, uploadBias(layer.iHasBias, layout.rows, layer.stBias));
  }

  QvrtStatus operator()(QvrtClBNLayer& layer) {
    const Floats shifts = countedFloats(), factors = countedFloats();
    if (std::ssize(shifts) != in_.parameterCount()) return QVRT_CL_ERR_NO_MEMORY;
    return FailAs(QVRT_CL_ERR_NO_MEMORY, upload(shifts, layer.stB) | upload(factors, layer.stA));
  }

  QvrtStatus operator()(QvrtClScaleLayer& layer) {
    const size_t count = in_.parameterCount();
    const Floats scale = countedFloats(), bias = layer.iHasBias == 1 ? countedFloats() : Floats(count);
    if (scale.size() != count || bias.size() != count) return QVRT_CL_ERR_WEIGHTS;
    return FailAs(QVRT_CL_ERR_NO_MEMORY, upload(scale, layer.stScale) | upload(bias, layer.stBias));
  }

  QvrtStatus operator()(QvrtClReluLayer& layer) {
    if (!hasFittingSlopeCount(layer)) return QVRT_CL_ERR_WEIGHTS;
    if (layer.iMode == QVRT_CL_RELU_COUNTED_SLOPES && block_.word() != layer.iStoredSlopes) return QVRT_CL_ERR_WEIGHTS;
    Floats slopes = floats(layer.iStoredSlopes);
    if (slopes.size() == 1) slopes = Floats(in_.parameterCount(), layer.hasSlopes() ? slopes[0] : 0);
    return upload(slopes, layer.stSlopes);
  }

  QvrtStatus operator()(QvrtClEltwiseLayer& layer) {
    layer.coefficients = countedFloats();
    if (layer.iOperation != QVRT_CL_ELTWISE_MAX_OF_LINES) {
      return FailAs(QVRT_CL_ERR_NO_MEMORY, upload(layer.coefficients, layer.stCoefficients));
    }
    layer.iSlopeNum = static_cast<int32_t>(layer.coefficients.size());
    for (const float offset : countedFloats()) layer.coefficients.push_back(offset);
    if (layer.iSlopeNum == 0) return kEltwiseUploadFailed;
    return FailAs(kEltwiseUploadFailed, upload(layer.coefficients, layer.stCoefficients));
  }

  QvrtStatus operator()(QvrtClUpSampleLayer& layer) {
    if (layer.iStoredScales != 1 && layer.iStoredScales < in_.channels) return QVRT_CL_ERR_WEIGHTS;
    return uploadCounted(layer.iStoredScales, layer.stScale);
  }

  QvrtStatus operator()(QvrtClPriorBoxLayer& layer) {
    const int32_t minSizes = layer.stMinSizes.count, maxSizes = layer.stMaxSizes.count;
    if (minSizes < 1 || (maxSizes != 0 && maxSizes < minSizes)) return QVRT_CL_ERR_WEIGHTS;
    for (QvrtClParamBuf* array : {&layer.stMinSizes, &layer.stMaxSizes, &layer.stAspectRatios}) {
      RETURN_IF_FAILED(uploadCounted(array->count, *array));
    }
    return 0;
  }

  QvrtStatus operator()(QvrtClInstanceNormLayer& layer) { return createNormalisation(layer); }
  QvrtStatus operator()(QvrtClGroupNormLayer& layer) { return createNormalisation(layer); }

 private:
  /// Empty if the weight array runs out.
  Floats floats(int64_t count) {
    const std::span<const uint8_t> bytes = block_.floats(count);
    Floats values(bytes.size() / sizeof(float));
    PMemCpy(values.data(), bytes.data(), bytes.size());
    return values;
  }

  Floats countedFloats() { return floats(block_.word()); }

  QvrtStatus upload(std::span<const float> values, QvrtClParamBuf& array) const {
    return qvCreateFloatBufferCL(env_, values, array);
  }

  QvrtStatus uploadCounted(int64_t expected, QvrtClParamBuf& array) {
    const Floats values = countedFloats();
    return std::ssize(values) == expected ? upload(values, array) : QVRT_CL_ERR_WEIGHTS;
  }

  QvrtStatus uploadBias(int32_t flag, int64_t count, QvrtClParamBuf& bias) {
    return flag == 1 ? uploadCounted(count, bias) : upload(Floats(count), bias);
  }

  QvrtStatus checkGroups(const QvrtClFilter& layer) const {
    if (layer.iGroup < 1 || in_.channels % layer.iGroup != 0) return QVRT_CL_ERR_WEIGHTS;
    return out_.parameterCount() % layer.iGroup == 0 ? 0 : QVRT_CL_ERR_WEIGHTS;
  }

  QvrtStatus readWeights(const WeightLayout& layout, Floats& weights) {
    if (block_.word() != kQvrtPrecisionFloat) return QVRT_CL_ERR_WEIGHTS;
    weights = countedFloats();
    return layout.holdsExactly(std::ssize(weights)) ? 0 : QVRT_CL_ERR_WEIGHTS;
  }

  QvrtStatus uploadWeights(const Floats& weights, const WeightLayout& layout, QvrtClWeightImage& image) const {
    const int64_t runPitch = AlignUp(layout.runLength, 4), rowLength = layout.runsPerRow * runPitch;
    Plane<float> rows;
    if (!std::in_range<int>(rowLength) ||
        rows.allocateZeroed({static_cast<int>(rowLength), static_cast<int>(layout.rows)}) != POK) {
      return QVRT_CL_ERR_WEIGHTS;
    }
    for (int64_t run = 0; run < layout.rows * layout.runsPerRow; ++run) {
      std::copy_n(&weights[run * layout.runLength], layout.runLength, rows.row(0) + run * runPitch);
    }
    return FailAs(QVRT_CL_ERR_WEIGHTS, qvCreateWeightImageCL(env_, rows, image));
  }

  bool hasFittingSlopeCount(const QvrtClReluLayer& layer) const {
    const bool one = layer.iStoredSlopes == 1, all = layer.iStoredSlopes == in_.parameterCount();
    switch (layer.iMode) {
      case QVRT_CL_RELU_PLAIN:
      case QVRT_CL_RELU_SHARED_SLOPE:
      case QVRT_CL_RELU_CLAMP_AT_SIX:
        return one;
      case QVRT_CL_RELU_CHANNEL_SLOPES:
        return all || (one && in_.channels == 1);
      case QVRT_CL_RELU_COUNTED_SLOPES:
        return all || one;
      default:
        return false;
    }
  }

  QvrtStatus createNormalisation(QvrtClNormalisation& layer) {
    const size_t count = in_.parameterCount();
    const Floats epsilon = floats(1);
    Floats shift = countedFloats(), scale = countedFloats();
    if (block_.overrun()) return QVRT_CL_ERR_WEIGHTS;
    layer.fEpsilon = epsilon[0];
    if (shift.empty()) shift.assign(count, 0);
    if (scale.empty()) scale.assign(count, 1);
    if (shift.size() != count || scale.size() != count) return QVRT_CL_ERR_NO_MEMORY;
    RETURN_IF_FAILED(FailAs(QVRT_CL_ERR_NO_MEMORY, upload(shift, layer.stB) | upload(scale, layer.stA)));

    for (QvrtClMem* memory : {&layer.centredImage, &layer.squaredImage}) {
      QvrtClImage image;
      if (qvCreateFeatureImageCL(env_, in_, image) != 0) return QVRT_CL_ERR_IMAGE;
      *memory = std::move(image.image);
    }
    for (QvrtClMem* memory : {&layer.meanBuffer, &layer.divisorBuffer}) {
      if (qvCreateBufferCL(env_, AlignUp(in_.channels, 4) * sizeof(float), *memory) != 0) return QVRT_CL_ERR_IMAGE;
    }
    return 0;
  }

  const QvrtClNet& net_;
  const QvrtClEnv& env_;
  std::span<const InpImgMeanNormInfCL> netInputs_;
  QvrtParamReader& block_;
  const QvrtClTensor& out_;
  const QvrtClTensor& in_;
};

}  // namespace

QvrtStatus qvCreateLayersCL(QvrtModelParam param, std::span<const InpImgMeanNormInfCL> inputs, QvrtClNet& net) {
  QvrtParamReader blocks(param);
  for (QvrtClLayerUnit& unit : net.units) {
    const QvrtStatus status = std::visit(BlockUploader(net, inputs, blocks, unit), unit.layer);
    if (blocks.overrun()) return QVRT_CL_ERR_WEIGHTS;
    RETURN_IF_FAILED(status);
  }
  return 0;
}

}  // namespace zeph
