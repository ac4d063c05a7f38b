/*
 * Pools feature maps over sliding windows or over whole planes. The windowed path checks the
 * arguments, then the output size, and then either reduces the input directly or first makes a
 * bordered copy large enough for the windows. The vector form looks for the window in a table of
 * specialised kernels and falls back to the general reducer; the plain form goes straight to the
 * latter. Averages are made in two steps: the output first holds sums, which are then scaled in
 * place. Global pooling has its own checks and shares none of the window code.
 */
#include "nn/cpu/layers/pooling.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/result.h"
#include "base/vectorised.h"
#include "nn/cpu/border_copy.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// Serves as a template argument, so its members must stay public and of plain types. The order is
// width before height: {4, 5, 4, 4} is 4 wide and 5 high.
struct Window {
  int width, height, strideX, strideY;

  bool operator==(const Window&) const = default;
};

Window WindowOf(const QvrtPoolingLayer& layer) {
  return {layer.iKernelWth, layer.iKernelHgt, layer.iStrideWth, layer.iStrideHgt};
}

// The layer stores the type as a plain integer, so values outside the enumeration can occur.
bool HasKnownType(const QvrtPoolingLayer& layer) {
  return layer.enPoolType == QVRT_POOL_MAX || layer.enPoolType == QVRT_POOL_AVERAGE;
}

/// The maximum or the sum of every window.
template <QvrtPoolType kType>
void ReduceWindows(const QvrtImg& input, const Window window, const QvrtImg& output) {
  const int inputWidth = input.iImgWth, outputWidth = output.iImgWth;
  for (int c = 0; c < output.iImgChnl; ++c) {
    for (int y = 0; y < output.iImgHgt; ++y) {
      // No bounds are tested here; the caller must make sure that the last window ends inside the
      // input.
      const float* __restrict src = input.row(c, y * window.strideY);
      float* __restrict dst = output.row(c, y);
      for (int x = 0; x < outputWidth; ++x) {
        const float* corner = src + x * window.strideX;
        // The maximum starts from a real tap, as a start of 0 would be wrong for a window of
        // negative values: -3 and -1 must give -1.
        float result = kType == QVRT_POOL_MAX ? corner[0] : 0;
        for (int i = 0; i < window.height; ++i) {
          for (int j = 0; j < window.width; ++j) {
            // The tap rows are one input width apart, which takes the rows of a plane to be
            // contiguous.
            const float value = corner[i * inputWidth + j];
            result = kType == QVRT_POOL_MAX ? (result > value ? result : value) : result + value;
          }
        }
        dst[x] = result;
      }
    }
  }
}

/// With the window known, the tap loops unroll and the loop along the row vectorises.
template <QvrtPoolType kType, Window kWindow>
ZEPH_VECTORISED void ReduceFixedWindows(const QvrtImg& input, const QvrtImg& output) {
  ReduceWindows<kType>(input, kWindow, output);
}

// The type and the window are the key that PoolCovered compares. The kernel leaves sums, not
// averages, for the average type, and the last two fields finish them.
struct FastPooling {
  QvrtPoolType type;
  Window window;
  void (*reduce)(const QvrtImg&, const QvrtImg&);
  float groupFactor;                ///< turns the sums of a row's whole groups of four into averages
  float (*tailAverage)(float sum);  ///< does so for the rest of the row
};

// The defaults suit maximum entries, for which AverageSums is not called. An average entry has to
// give both, or its sums would be multiplied by 0 and a null function called. The lambda captures
// nothing, so it converts to the plain function pointer.
template <QvrtPoolType kType, Window kWindow>
constexpr FastPooling Fast(float groupFactor = 0, float (*tailAverage)(float) = nullptr) {
  const auto reduce = [](const QvrtImg& in, const QvrtImg& out) { ReduceFixedWindows<kType, kWindow>(in, out); };
  return {kType, kWindow, reduce, groupFactor, tailAverage};
}

// The differently rounded ninths are deliberate: they are part of the results.
constexpr FastPooling kFastPoolings[] = {
    Fast<QVRT_POOL_AVERAGE, Window{2, 2, 2, 2}>(0.25f, [](float sum) { return sum * 0.25f; }),
    Fast<QVRT_POOL_AVERAGE, Window{3, 3, 2, 2}>(0.11111f, [](float sum) { return sum / 9; }),
    Fast<QVRT_POOL_AVERAGE, Window{3, 3, 1, 1}>(0.111111f, [](float sum) { return static_cast<float>(sum * 0.11111); }),
    Fast<QVRT_POOL_AVERAGE, Window{4, 5, 4, 4}>(0.05f, [](float sum) { return sum * 0.05f; }),
    Fast<QVRT_POOL_MAX, Window{2, 2, 2, 2}>(),
    Fast<QVRT_POOL_MAX, Window{3, 3, 2, 2}>(),
    Fast<QVRT_POOL_MAX, Window{3, 3, 1, 1}>(),
    Fast<QVRT_POOL_MAX, Window{5, 5, 1, 1}>(),
};

void AverageSums(const FastPooling& fast, const QvrtImg& sums) {
  // In a row of 7, the first 4 sums take the group factor and the last 3 the tail function. For
  // the 3x3 window with stride 2, a sum of 9 thus becomes about 0.99999 in the first part and 1 in
  // the second.
  const int grouped = qvApproximatedCount(sums.iImgWth, QvrtForm::kVector);
  for (int c = 0; c < sums.iImgChnl; ++c) {
    for (int y = 0; y < sums.iImgHgt; ++y) {
      float* row = sums.row(c, y);
      qvMapValues(row, row, grouped, [factor = fast.groupFactor](float sum) { return sum * factor; });
      qvMapValues(row + grouped, row + grouped, sums.iImgWth - grouped, fast.tailAverage);
    }
  }
}

// Requires every window to lie inside the input. Pool ensures this, either by its size test or by
// the bordered copy.
QvrtStatus PoolCovered(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output, QvrtForm form) {
  for (const FastPooling& fast : kFastPoolings) {
    // The plain form skips every entry, so it reaches the general reducer whatever the window.
    if (form == QvrtForm::kPlain || fast.type != layer.enPoolType || fast.window != WindowOf(layer)) continue;
    fast.reduce(input, output);
    if (fast.type == QVRT_POOL_AVERAGE) AverageSums(fast, output);
    return 0;
  }
  // Unknown pool types match no entry and are refused in this call, not by the earlier argument
  // checks.
  return qvPoolWindow_c(input, layer, output);
}

QvrtStatus CheckArguments(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output, QvrtForm form) {
  const Window window = WindowOf(layer);
  // One minimum covers the sizes that later code relies on: strides are divisors in Steps, and the
  // covered size subtracts 1 from the output's height and width.
  if (input.iImgChnl != output.iImgChnl ||
      std::min({window.width, window.height, window.strideX, window.strideY, input.iImgHgt, input.iImgWth,
                output.iImgHgt, output.iImgWth}) < 1) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_POOL_PARAM,
                          "iInH: %d, iInW: %d, iOutH: %d, iOutW: %d, iStrideWth: %d, iStrideHgt: %d, iKernelWth: %d, "
                          "iKernelHgt: %d, iInCh: %d, iOutCh: %d\n",
                          input.iImgHgt, input.iImgWth, output.iImgHgt, output.iImgWth, window.strideX, window.strideY,
                          window.width, window.height, input.iImgChnl, output.iImgChnl);
  }
  if (!input.pfImgData || !output.pfImgData) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_POOL_NULL, "pfInData: %p, pfOutData: %p \n", input.pfImgData,
                          output.pfImgData);
  }
  // A window narrower than its stride leaves input cells unread. The plain form refuses this on
  // either axis, the vector form only on both together and under the ceil or floor rule. A 2x3
  // window with strides of 3 is therefore refused by the plain form alone.
  const bool skipsColumns = window.width < window.strideX, skipsRows = window.height < window.strideY;
  if (form == QvrtForm::kPlain && (skipsColumns || skipsRows)) return QVRT_ERR_POOL_PARAM;
  if (skipsColumns && skipsRows &&
      (layer.iFramework == QVRT_FRAMEWORK_CEIL || layer.iFramework == QVRT_FRAMEWORK_FLOOR)) {
    // Needs no form argument, since the plain form has already returned above.
    return QVRT_REFUSE(QVRT_ERR_POOL_PARAM, "iKernelWth: %d, iStrideWth: %d, iKernelHgt: %d, iStrideHgt: %d \n",
                       window.width, window.strideX, window.height, window.strideY);
  }
  if (qvHasEmptyExplicitPads(layer)) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_POOL_PARAM,
                          "pstPoolParam->stPoolPad.iPadLeft: %d, pstPoolParam->stPoolPad.iPadRight: %d, "
                          "pstPoolParam->stPoolPad.iPadTop: %d, pstPoolParam->stPoolPad.iPadBottom: %d,  "
                          "pstPoolParam->stPoolPad.enPadTerm: %d\n",
                          0, 0, 0, 0, 1);
  }
  return 0;
}

// The division is in float, so very long lengths are rounded first. The 64-bit length lets callers
// add pads without overflowing.
float Steps(int64_t length, int stride) { return static_cast<float>(length) / static_cast<float>(stride); }

/// Whether the output has the size of the "valid" or of the "same" form. The pads play no part in either.
bool HasValidOrSameSize(const QvrtImg& input, const Window& window, const QvrtImg& output) {
  // Height and width must fit the same rule. For input 7, window 3 and stride 2, "valid" gives
  // ceil(5 / 2) = 3 and "same" gives ceil(7 / 2) = 4.
  const auto stepsOver = [&](int64_t height, int64_t width) {
    return output.iImgHgt == SaturateCast<int>(std::ceil(Steps(height, window.strideY))) &&
           output.iImgWth == SaturateCast<int>(std::ceil(Steps(width, window.strideX)));
  };
  return stepsOver(input.iImgHgt - window.height + 1, input.iImgWth - window.width + 1) ||
         stepsOver(input.iImgHgt, input.iImgWth);
}

QvrtStatus CheckOutputSize(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output, QvrtForm form) {
  const Window window = WindowOf(layer);
  // This framework accepts either size rule and returns before any pads are considered.
  if (layer.iFramework == QVRT_FRAMEWORK_SAME) {
    return HasValidOrSameSize(input, window, output) ? 0 : QVRT_REFUSE(QVRT_ERR_POOL_PARAM, "Pooling Shape error");
  }
  if (layer.iFramework != QVRT_FRAMEWORK_CEIL && layer.iFramework != QVRT_FRAMEWORK_FLOOR) {
    return QVRT_REFUSE(QVRT_ERR_POOL_PARAM,
                       "ERROR: Training Frame Only Support (Caffe, Tensorflow, Pytorch, Maxnet) .\n");
  }
  // Pad values count only under flag 1; with another flag the size is worked out as if they were
  // zero.
  const QvrtPad pad = layer.stPoolPad.iPadFlag == 1 ? layer.stPoolPad : QvrtPad{};
  const auto windowCount = [&](int64_t slack, int stride) {
    const float steps = Steps(slack, stride);
    // The two rules differ when the stride does not divide the slack. For input 6, window 3 and
    // stride 2 the slack is 3, or 1.5 steps: ceil gives 3 windows, floor gives 2.
    return SaturateCast<int>(layer.iFramework == QVRT_FRAMEWORK_CEIL ? std::ceil(steps) + 1 : std::floor(steps + 1));
  };
  const int height = windowCount(int64_t{input.iImgHgt} - window.height + pad.iPadTop + pad.iPadBottom, window.strideY);
  const int width = windowCount(int64_t{input.iImgWth} - window.width + pad.iPadLeft + pad.iPadRight, window.strideX);
  if (height == output.iImgHgt && width == output.iImgWth) return 0;
  // Without explicit pads a mismatch returns its code without a log message.
  if (pad.iPadFlag != 1) return QVRT_ERR_POOL_PARAM;
  return QVRT_REFUSE_AS(form, QVRT_ERR_POOL_PARAM, "iOutW0: %d, iOutW: %d, iOutH0: %d, iOutH: %d\n", width,
                        output.iImgWth, height, output.iImgHgt);
}

QvrtStatus Pool(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output, QvrtForm form) {
  RETURN_IF_FAILED(CheckArguments(input, layer, output, form));
  RETURN_IF_FAILED(CheckOutputSize(input, layer, output, form));
  // The end of the last window: 3 windows of height 3 at stride 2 cover 3 + 2 * 2 = 7 rows. The
  // product is made in 64 bits because it may exceed an int.
  const int64_t coveredHeight = layer.iKernelHgt + int64_t{output.iImgHgt - 1} * layer.iStrideHgt;
  const int64_t coveredWidth = layer.iKernelWth + int64_t{output.iImgWth - 1} * layer.iStrideWth;
  // Deliberate: when the windows fit the input, even explicit top and left pads are not applied.
  if (coveredHeight <= input.iImgHgt && coveredWidth <= input.iImgWth) return PoolCovered(input, layer, output, form);

  // Without explicit pads the top and left stay 0, so the added cells lie at the bottom and right
  // and repeat the edge.
  QvrtPad pad = layer.stPoolPad.iPadFlag == 1 ? layer.stPoolPad : QvrtPad{.enPadType = QVRT_PAD_REPLICATE};
  // The layer's own bottom and right pads are replaced by what the windows need. With 7 rows
  // covered, 6 in the input and 1 on top, the bottom gets 0; with none on top it gets 1.
  pad.iPadBottom = SaturateCast<int32_t>(coveredHeight - pad.iPadTop - input.iImgHgt);
  pad.iPadRight = SaturateCast<int32_t>(coveredWidth - pad.iPadLeft - input.iImgWth);
  // Owns the bordered copy, so it must live until PoolCovered has read it.
  QvrtScratchImg padded;
  if (!padded.allocate(input.iImgChnl, coveredHeight, coveredWidth)) return QVRT_ERR_BORDER_NULL;
  RETURN_IF_FAILED(qvPadImg3D(input, pad, padded));
  return PoolCovered(padded, layer, output, form);
}

float PlaneSum(const float* values, int count, QvrtForm form) {
  // The lanes take whole groups of eight, although they are four wide: of 14 values, 8 go through
  // the lanes and 6 are added singly. The plain form adds them all singly, in order.
  const int grouped = form == QvrtForm::kVector ? count & ~7 : 0;
  float lanes[4] = {};
  for (int i = 0; i < grouped; i += 4) {
    for (int lane = 0; lane < 4; ++lane) lanes[lane] += values[i + lane];
  }
  float sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (int i = grouped; i < count; ++i) sum += values[i];
  return sum;
}

/// `output` has one value per "plane". `countName` is what the log calls their number.
QvrtStatus PoolGlobally(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output,
                        const char* countName, QvrtForm form) {
  const int area = input.area();
  // An empty plane has to be refused, as there would be no maximum to read and the average would
  // divide by 0. The output's height and width are not compared.
  if (input.iImgChnl != output.iImgChnl || input.iImgHgt < 1 || input.iImgWth < 1) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_POOL_PARAM,
                          "iInpOriHgt: %d, iInpOriWth: %d, size: %d, iInpOriChnl: %d, %s: %d\n", input.iImgHgt,
                          input.iImgWth, area, input.iImgChnl, countName, output.iImgChnl);
  }
  if (!input.pfImgData || !output.pfImgData) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_GLOBAL_POOL_NULL, "pfInpDataBuf: %p, pfOutDataBuf: %p\n", input.pfImgData,
                          output.pfImgData);
  }
  // The loop below treats whatever is not a maximum as an average, so other types must be stopped
  // here.
  if (!HasKnownType(layer)) return QVRT_ERR_POOL_PARAM;
  for (int c = 0; c < input.iImgChnl; ++c) {
    const float* plane = input.plane(c);
    *output.plane(c) = layer.enPoolType == QVRT_POOL_MAX ? *std::max_element(plane, plane + area)
                                                         : PlaneSum(plane, area, form) / static_cast<float>(area);
  }
  return 0;
}

QvrtStatus PoolToImage(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output, QvrtForm form) {
  return PoolGlobally(input, layer, output, "pstOutImg->iImgChnl", form);
}

QvrtStatus PoolToVector(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtVect& output, QvrtForm form) {
  // Views the caller's vector as planes one float apart, so that plane c is element c and the
  // results land directly in the vector.
  const QvrtImg planes{.iImgChnl = output.iVectLenth, .iImgPitch = 1, .pfImgData = output.pfVectData};
  return PoolGlobally(input, layer, planes, "pstOutVec->iVectLenth", form);
}

}  // namespace

bool qvHasEmptyExplicitPads(const QvrtPoolingLayer& layer) {
  const QvrtPad& pad = layer.stPoolPad;
  return pad.iPadFlag == 1 && pad.iPadTop == 0 && pad.iPadBottom == 0 && pad.iPadLeft == 0 && pad.iPadRight == 0;
}

// Repeats the null and type checks because it can be called without going through Pool.
QvrtStatus qvPoolWindow_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output) {
  if (!input.pfImgData || !output.pfImgData) return QVRT_ERR_POOL_NULL;
  if (!HasKnownType(layer)) return QVRT_ERR_POOL_PARAM;
  if (layer.enPoolType == QVRT_POOL_MAX) {
    ReduceWindows<QVRT_POOL_MAX>(input, WindowOf(layer), output);
    return 0;
  }
  ReduceWindows<QVRT_POOL_AVERAGE>(input, WindowOf(layer), output);
  // The divisor is the full window area, so bordered cells weigh as much as real ones.
  const auto taps = static_cast<float>(layer.iKernelWth * layer.iKernelHgt);
  for (int c = 0; c < output.iImgChnl; ++c) {
    // The output holds sums until this pass divides them in place.
    qvMapValues(output.plane(c), output.plane(c), output.area(), [=](float sum) { return sum / taps; });
  }
  return 0;
}

QvrtStatus qvPooling_neon(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output) {
  return Pool(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvPooling_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output) {
  return Pool(input, layer, output, QvrtForm::kPlain);
}

QvrtStatus qvGlobalPooling_neon(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output) {
  return PoolToImage(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvGlobalPooling_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtImg& output) {
  return PoolToImage(input, layer, output, QvrtForm::kPlain);
}

QvrtStatus qvGlobalPoolingVec_neon(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtVect& output) {
  return PoolToVector(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvGlobalPoolingVec_c(const QvrtImg& input, const QvrtPoolingLayer& layer, const QvrtVect& output) {
  return PoolToVector(input, layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
