// Copies the weight array into a net, block by block, checking each length against the description.
#include "nn/cpu/net_build.h"
#include "nn/log.h"
#include "nn/model_reader.h"

namespace zeph {
namespace {

/// A product of sizes from the description, or -1 if one is negative or the result is too large for a length word.
int32_t CountOf(std::initializer_list<int32_t> factors) {
  int64_t product = 1;
  for (const int32_t factor : factors) {
    product *= factor;
    // Checking after each factor keeps the product within 31 bits before the next multiplication,
    // so the 64-bit value cannot overflow. A zero does not end the loop, so a negative factor
    // after it still gives -1.
    if (factor < 0 || product > INT32_MAX) return -1;
  }
  return static_cast<int32_t>(product);
}

int32_t Elements(const QvrtImg& image) { return image.iImgChnl * image.area(); }
// A one-dimensional image carries its channel count in its width.
int32_t Channels(const QvrtImg& image) { return image.iImgDims == 1 ? image.iImgWth : image.iImgChnl; }

/// From [group][input][output][tap] to [group][output][input][tap].
void SwapChannelOrder(const uint8_t* stored, int groups, int inputs, int outputs, int taps, float* weights) {
  // `inputs` and `outputs` are counts per group. The destination is filled front to back while the
  // source offset jumps. With one group, 2 inputs and 3 outputs, output 1 with input 1 reads block
  // (0 * 2 + 1) * 3 + 1 = 4 and writes block 3.
  for (int group = 0; group < groups; ++group) {
    for (int o = 0; o < outputs; ++o) {
      for (int i = 0; i < inputs; ++i, weights += taps) {
        PMemCpy(weights, stored + sizeof(float) * ((group * inputs + i) * outputs + o) * taps, sizeof(float) * taps);
      }
    }
  }
}

/// Loads one layer's block after the other. The step of each type is false, after logging why, for a block that does
/// not fit its layer.
class BlockLoader {
 public:
  /// `copy` has room for all of `param` and for the input layers' arrays.
  BlockLoader(QvrtModelParam param, float* copy) : reader_(param), next_(copy) {}

  // One reader runs through the weights for all layers, so this must be called in layer order:
  // each block is found only by where the one before it ended. The variant's type, set by the
  // parser, selects the step.
  QvrtStatus load(QvrtLayerUnit& unit) {
    unit_ = &unit;
    const bool fits = std::visit([this](auto& record) { return step(record); }, unit.stLayerParam);
    // Tested before `fits`, so that weights that end too early are reported as an overrun even if
    // the step also found a mismatch.
    if (reader_.overrun()) return QVRT_FAIL(QVRT_ERR_WEIGHTS, "ERR: Layer %d overruns the weights!\n", unit.iLayerIdx);
    if (fits) return 0;
    return unit.iLayerType == QVRT_LAYER_PROPOSAL ? QvrtStatus{QVRT_ERR_PROPOSAL_SHAPE} : QvrtStatus{QVRT_ERR_WEIGHTS};
  }

 private:
  /// Most types have no block.
  bool step(auto&) { return true; }

  bool step(QvrtBNParam& param) {
    // The B array is stored ahead of the A array, and && keeps the reads in that order.
    return (counted(param.stBData, Channels(input()), "iABLen: %d, iBParamSize: %d \n") &&
            counted(param.stAData, Channels(input()), "iABLen: %d, iAParamSize: %d \n")) ||
           refuse("BN Param Set Err: %x \n");
  }

  bool step(QvrtConvParam& conv) {
    const int32_t outputs = conv.iWholeInput == 1 ? Channels(output()) : output().iImgChnl;
    return (convWeights(conv, outputs) &&
            bias(conv.iBiasTerm, conv.stBiasData, outputs, "iOutC: %d iBiasSize: %d \n")) ||
           refuse("Conv Param Set Err: %x \n");
  }

  bool step(QvrtDeconvLayer& deconv) {
    return (deconvWeights(deconv) &&
            bias(deconv.iBiasTerm, deconv.stBiasData, output().iImgChnl, "iOutChnl: %d, iBiasTtl: %d \n")) ||
           refuse("Deconv Param Set Err: %x \n");
  }

  bool step(QvrtFCLayer& layer) {
    return (fullyConnectedWeights(layer) &&
            bias(layer.iHasBias, layer.stBiasData, Elements(output()), "iOutChnl: %d, iBiasSize: %d \n")) ||
           refuse("FC Param Set Err: %d \n");
  }

  bool step(QvrtReluLayer& layer) {
    // The slopes have no length word in the weights. Their number comes from the description and
    // must be 1, the input's channel count or its width.
    const int32_t slopes = layer.stSlopeData.iVectLenth;
    if (slopes != 1 && slopes != input().iImgChnl && slopes != input().iImgWth) {
      QVRT_LOG("iSlopeLen: %d, iInpChnl: %d \n", slopes, input().iImgChnl);
      return refuse("Relu Param Set Err: %x \n");
    }
    layer.stSlopeData = copy(slopes);
    return true;
  }

  bool step(QvrtEltwiseParam& param) {
    const int32_t op = param.enEltOp;
    // The other operations have no block, so not even a length word may be read for them.
    if (op != QVRT_ELTWISE_SUM && op != QVRT_ELTWISE_CHANNEL_SCALE && op != QVRT_ELTWISE_CHANNEL_ADD) return true;
    const int32_t count = reader_.word();
    // A zero length means that there are no coefficients, which is accepted and leaves the vector
    // as the parser made it.
    if (count == 0) return true;
    // A sum needs one coefficient for each input image; the two channel operations are not held to
    // that.
    if (op == QVRT_ELTWISE_SUM && count != unit_->stInputs.iTensLen) {
      QVRT_LOG("iInpImgNum: %d, iCoeffNum: %d \n", unit_->stInputs.iTensLen, count);
      return refuse("Eltwise Param Set Err: %x \n");
    }
    param.stCoefData = copy(count);
    return true;
  }

  bool step(QvrtScaleLayer& layer) {
    return (counted(layer.stScaleData, Channels(input()), "iScaleParam: %d, iInpImgChnl: %d \n", kStoredFirst) &&
            bias(layer.iBiasTerm, layer.stBiasData, Channels(output()), "iOutImgChnl: %d, iBiasParam: %d \n")) ||
           refuse("Scale Param Set Err: %x \n");
  }

  bool step(QvrtUpSampleLayer& layer) {
    return declared(layer.stScaleData,
                    "Error: The parameter length of upsample is not match between bin(%d) and proto(%d).\n") ||
           refuse("UpSampling Param Set Err: %d \n");
  }

  bool step(QvrtNormalizeLayer& layer) {
    layer.stScaleData = copy(reader_.word());
    return true;
  }

  bool step(QvrtPriorBoxLayer& layer) {
    return (declared(layer.stMinSizesVec, "iMinSizeSize: %d, stMinSizesVec.iVectLenth: %d \n") &&
            declared(layer.stMaxSizesVec, "iMaxSizeSize: %d, stMaxSizesVec.iVectLenth: %d \n") &&
            declared(layer.stAspectRatiosVec, "iAspectRateNum: %d, stAspectRatiosVec.iVectLenth: %d \n")) ||
           refuse("PriorBox Param Set Err: %x \n");
  }

  bool step(QvrtProposalLayer& layer) {
    return (declared(layer.stRatiosVec, "Error: RatiosNum != 3\n") &&
            declared(layer.stScalesVec, "Error: ScaleNum != 3\n")) ||
           refuse("Proposal Param Set Err: %d \n");
  }

  bool step(QvrtInpImgLayer& layer) {
    QvrtMeanNorm& meanNorm = layer.stMeanNorm;
    // These values do not come from the weights. The parser left pointers to the caller's arrays,
    // and they are replaced here by copies in the net's own buffer, so the caller's arrays are not
    // needed after loading. Without its flag a pointer becomes null.
    const auto keep = [&](const float* values) {
      return store(values, sizeof(float) * qvMeanNormLength(meanNorm.iShape, output()));
    };
    meanNorm.pfMean = meanNorm.iHasMean == 1 ? keep(meanNorm.pfMean) : nullptr;
    meanNorm.pfNorm = meanNorm.iHasNorm == 1 ? keep(meanNorm.pfNorm) : nullptr;
    return true;
  }

  // The groups divide the columns for a whole-input layer and the rows otherwise, which gives the
  // same total. For 64 inputs, 128 outputs, a 3 x 3 kernel and 2 groups that is 128 x 288 or 64 x
  // 576, both 36864. The parser has already refused a group number of 0.
  bool convWeights(QvrtConvParam& conv, int32_t outputs) {
    if (!isFloatBlock()) return false;
    int32_t rows = outputs, columns = CountOf({conv.iKnlSize_h, input().iImgChnl, conv.iKnlSize_w});
    // Noted before the division, because -1 divided by 2 or more groups becomes 0 and would no
    // longer show the failure.
    const bool isCountable = columns >= 0;
    (conv.iWholeInput == 1 ? columns : rows) /= conv.iGroupNum;
    const int32_t count = reader_.word();
    if (!isCountable || count != CountOf({rows, columns})) {
      QVRT_LOG("iInpC: %d, iOutC : %d, iKnlH: %d, iKnlW: %d, iGroup: %d  \n", input().iImgChnl, outputs,
               conv.iKnlSize_h, conv.iKnlSize_w, conv.iGroupNum);
      return QVRT_FAIL(false, "iKnlMatHgt: %d, iKnlMatWth: %d, iKnlSize: %d \n", rows, columns, count);
    }
    conv.stKnlMat = {rows, columns, copy(count).pfVectData};
    return true;
  }

  bool deconvWeights(QvrtDeconvLayer& deconv) {
    if (!isFloatBlock()) return false;
    const int32_t groups = deconv.iGroupNum, inputs = input().iImgChnl, outputs = output().iImgChnl;
    const int32_t allColumns = CountOf({deconv.iKnlSize_w, inputs, deconv.iKnlSize_h}), columns = allColumns / groups;
    // Tests `allColumns` and not `columns`, since dividing -1 by the groups can give 0. The length
    // word is read even if the expected size is unusable.
    const int32_t expected = allColumns < 0 ? -1 : CountOf({outputs, columns}), count = reader_.word();
    if (count != expected) return QVRT_FAIL(false, "iKnlBufWth*iKnlBufHgt: %d, iKnlTtl: %d \n", expected, count);

    const std::span<const uint8_t> stored = reader_.floats(count);
    // Copies the block as stored, which also claims its room in the buffer. For the framework
    // below, the same room is then overwritten in the swapped order, read again from the weights
    // and not from the copy.
    deconv.stKnlMat = {outputs, columns, store(stored.data(), stored.size())};
    if (deconv.iFramework == QVRT_FRAMEWORK_CEIL && !stored.empty()) {
      // `allColumns / inputs` is the kernel's width times its height, the taps for one pair of
      // input and output.
      SwapChannelOrder(stored.data(), groups, inputs / groups, outputs / groups, allColumns / inputs,
                       deconv.stKnlMat.pfMatData);
    }
    return true;
  }

  bool fullyConnectedWeights(QvrtFCLayer& layer) {
    if (!isFloatBlock()) return false;
    const QvrtImg &in = input(), &out = output();
    const int32_t count = reader_.word();
    // One row for each output element and one column for each input element, over all channels and
    // positions.
    if (count != CountOf({Elements(out), Elements(in)})) {
      return QVRT_FAIL(
          false, "iInpChnl: %d, iOutChnl: %d, iOutHgt: %d, iOutWth: %d, iInpHgt: %d, iInpWth: %d, iKnlSize: %d \n",
          in.iImgChnl, out.iImgChnl, out.iImgHgt, out.iImgWth, in.iImgHgt, in.iImgWth, count);
    }
    layer.stWeightMat = {Elements(out), Elements(in), copy(count).pfVectData};
    return true;
  }

  /// Reads a precision flag. The other precisions are recognised, but nothing can run them.
  bool isFloatBlock() {
    const auto flag = static_cast<uint32_t>(reader_.word());
    if (flag == kQvrtPrecisionFloat) return true;
    if (flag == kQvrtPrecisionHalf) return QVRT_FAIL(false, "half-precision weight data \n");
    if (unit_->iLayerType == QVRT_LAYER_CONV) {
      // Logs the sum of the flag's four bytes: 0x01020304 would show as 10.
      QVRT_LOG("iflag: %d ", (flag & 0xFF) + (flag >> 8 & 0xFF) + (flag >> 16 & 0xFF) + (flag >> 24));
    }
    return QVRT_FAIL(false, "quantized weight data \n");
  }

  /// Which of the two lengths the message about a mismatch takes first.
  enum Order { kExpectedFirst, kStoredFirst };

  /// An array behind a length word, which must be `expected`.
  bool counted(QvrtVect& vector, int32_t expected, const char* mismatch, Order order = kExpectedFirst) {
    const int32_t stored = reader_.word();
    if (stored != expected) {
      return order == kStoredFirst ? QVRT_FAIL(false, mismatch, stored, expected)
                                   : QVRT_FAIL(false, mismatch, expected, stored);
    }
    vector = copy(stored);
    return true;
  }

  /// An array whose length the description has declared.
  bool declared(QvrtVect& vector, const char* mismatch) {
    // The declared length is passed by value, so it survives as the expected length while `vector`
    // is replaced.
    return counted(vector, vector.iVectLenth, mismatch, kStoredFirst);
  }

  bool bias(int32_t biasTerm, QvrtVect& vector, int32_t expected, const char* mismatch) {
    // Without a bias term nothing is stored, so nothing is read and the step succeeds.
    return biasTerm != 1 || counted(vector, expected, mismatch);
  }

  QvrtVect copy(int32_t count) {
    const std::span<const uint8_t> bytes = reader_.floats(count);
    return {count, store(bytes.data(), bytes.size())};
  }

  // Hands out the buffer from front to back: it returns the old position and moves on by the
  // floats copied, 3 for 12 bytes. There is no bounds check here; qvCreateModelParam has to make
  // the buffer large enough.
  float* store(const void* values, size_t bytes) {
    PMemCpy(next_, values, bytes);
    return std::exchange(next_, next_ + bytes / sizeof(float));
  }

  /// `format` takes the layer's index.
  bool refuse(const char* format) const { return QVRT_FAIL(false, format, unit_->iLayerIdx); }

  const QvrtImg& input() const { return unit_->input(); }
  const QvrtImg& output() const { return unit_->output(); }

  QvrtParamReader reader_;
  float* next_;
  QvrtLayerUnit* unit_ = nullptr;
};

// The flags and lengths tested here must stay the same as in the input layer's step of
// BlockLoader, or its copies would outgrow the buffer.
size_t CountMeanNormValues(const QvrtNet& net) {
  size_t count = 0;
  for (const QvrtLayerUnit& unit : net.layers()) {
    const auto* layer = std::get_if<QvrtInpImgLayer>(&unit.stLayerParam);
    if (!layer) continue;
    const QvrtMeanNorm& meanNorm = layer->stMeanNorm;
    count += ((meanNorm.iHasMean == 1) + (meanNorm.iHasNorm == 1)) * qvMeanNormLength(meanNorm.iShape, unit.output());
  }
  return count;
}

}  // namespace

QvrtStatus qvCreateModelParam(QvrtModelParam param, QvrtNet& net) {
  // The layers must be parsed by now, as the mean and norm lengths depend on their output shapes.
  // Length words and flags are counted with the weights though they are not copied, so this is an
  // upper bound.
  const size_t count = param.size() / sizeof(float) + CountMeanNormValues(net);
  // The layers' weight pointers lead into this one buffer, so it must stay in place as long as
  // they are used.
  if (net.pvdParamBuffer.allocate(count) != POK) return QVRT_FAIL(QVRT_ERR_NO_MEMORY, "%zu \n", count * sizeof(float));
  BlockLoader loader(param, net.pvdParamBuffer.data());
  for (QvrtLayerUnit& unit : net.layers()) RETURN_IF_FAILED(loader.load(unit));
  return 0;
}

}  // namespace zeph
