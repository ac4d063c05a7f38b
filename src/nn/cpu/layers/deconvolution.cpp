/*
 * Computes transposed convolutions one channel group at a time. RunGroups checks the arguments
 * once, then gives a runner each group's maps and a copy of the layer whose weight and bias
 * pointers have moved on to that group. The runner takes a fixed-size kernel from the table, the
 * direct kernel for dilated layers, or else the matrix route. Fixed and direct kernels add into a
 * full-size target that must already hold the bias, and pads are cut off afterwards; the matrix
 * route drops values outside the output as it goes and adds the bias last.
 */
#include "nn/cpu/layers/deconvolution.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/result.h"
#include "base/vectorised.h"
#include "base/view.h"
#include "nn/cpu/border_copy.h"
#include "nn/cpu/layers/axis.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// Below the group split, `layer` describes one group: its weights and bias start with that group's.

struct Geometry {
  // The dilations default to 1, so a table entry of four numbers matches undilated layers only.
  int height, width, strideY, strideX, dilationY = 1, dilationX = 1;

  constexpr int taps() const { return height * width; }
  bool operator==(const Geometry&) const = default;
};

Geometry GeometryOf(const QvrtDeconvLayer& layer) {
  return {layer.iKnlSize_h, layer.iKnlSize_w, layer.iStride_h, layer.iStride_w, layer.iDilation_h, layer.iDilation_w};
}

struct FullSize {
  int64_t height, width;
};

// The last input value starts (n - 1) x stride into the output, and its kernel reaches (k - 1) x
// dilation further. Five values with stride 2, kernel 3 and dilation 1 give 4 x 2 + 2 x 1 + 1 =
// 11. The products are taken in 64 bits so that large sizes do not overflow.
FullSize FullSizeOf(const QvrtImg& input, const Geometry& kernel) {
  return {int64_t{input.iImgHgt - 1} * kernel.strideY + int64_t{kernel.height - 1} * kernel.dilationY + 1,
          int64_t{input.iImgWth - 1} * kernel.strideX + int64_t{kernel.width - 1} * kernel.dilationX + 1};
}

// The match must be exact in both directions: a full height of 11 with pads of 1 and 1 asks for an
// output of 9 rows.
bool IsFullSizeLessPads(const QvrtImg& output, FullSize full, const QvrtPad& pad) {
  return output.iImgHgt == full.height - pad.iPadTop - pad.iPadBottom &&
         output.iImgWth == full.width - pad.iPadLeft - pad.iPadRight;
}

// Has to run before a kernel, because the kernels only add to what the target holds. Without a
// bias the planes are set to zero.
void FillWithBias(const QvrtImg& target, const float* bias) {
  for (int c = 0; c < target.iImgChnl; ++c) std::fill_n(target.plane(c), target.area(), bias ? bias[c] : 0);
}

/// Adds every input value, times the kernel, into the full-size `target`.
void Scatter(const QvrtImg& input, const float* weights, const Geometry kernel, const QvrtImg& target) {
  const int width = input.iImgWth;
  for (int o = 0; o < target.iImgChnl; ++o) {
    // The weights lie output channel by output channel and, within one, input plane by input
    // plane, so a single pointer walks through them and the order of these loops cannot change.
    for (int i = 0; i < input.iImgChnl; ++i, weights += kernel.taps()) {
      for (int y = 0; y < input.iImgHgt; ++y) {
        const float* __restrict src = input.row(i, y);
        for (int ky = 0; ky < kernel.height; ++ky) {
          // With stride 2 and dilation 1, input row 3 and kernel row 1 land on output row 7.
          float* __restrict dst = target.row(o, y * kernel.strideY + ky * kernel.dilationY);
          const float* __restrict taps = weights + ky * kernel.width;
          // The taps within one stride never meet in the output, so each such batch is one pass over the row.
          const int batch = kernel.dilationX == 1 && kernel.width % kernel.strideX == 0 ? kernel.strideX : 1;
          // For a width of 4 and a stride of 2 the batches are taps 0 and 1, then 2 and 3: in the
          // first, x = 0 writes columns 0 and 1, and x = 1 writes columns 2 and 3. A width of 3
          // with stride 2 goes tap by tap.
          for (int first = 0; first < kernel.width; first += batch) {
            for (int x = 0; x < width; ++x) {
              for (int kx = first; kx < first + batch; ++kx)
                dst[x * kernel.strideX + kx * kernel.dilationX] += taps[kx] * src[x];
            }
          }
        }
      }
    }
  }
}

template <int kSize, int kStride>
ZEPH_VECTORISED void ScatterFixed(const QvrtImg& input, const float* weights, const QvrtImg& target) {
  Scatter(input, weights, {kSize, kSize, kStride, kStride}, target);
}

/// With stride 1 the result is a convolution of the zero-bordered input with the mirrored kernel.
template <int kSize>
ZEPH_VECTORISED void Gather(const QvrtImg& bordered, const float* weights, const QvrtImg& target) {
  constexpr int kTaps = kSize * kSize;
  const int width = target.iImgWth, pitch = bordered.iImgWth;
  for (int o = 0; o < target.iImgChnl; ++o) {
    for (int i = 0; i < bordered.iImgChnl; ++i, weights += kTaps) {
      float mirrored[kTaps];
      // Input x adds tap k to output x + k, so output x collects tap k from input x - k. Reversing
      // the whole array flips rows and columns at once; in a 3 x 3 kernel tap 0 moves to place 8.
      std::reverse_copy(weights, weights + kTaps, mirrored);
      for (int y = 0; y < target.iImgHgt; ++y) {
        const float* __restrict src = bordered.row(i, y);
        float* __restrict dst = target.row(o, y);
        for (int x = 0; x < width; ++x) {
          // Starts from the stored value, which holds the bias and the input planes already added.
          float sum = dst[x];
          // Finds the row and column of a tap from its number: for size 3, t = 5 is row 1, column
          // 2.
          for (int t = 0; t < kTaps; ++t) sum += mirrored[t] * src[t / kSize * pitch + t % kSize + x];
          dst[x] = sum;
        }
      }
    }
  }
}

/// Adds the transposed convolution to a full-size target.
using Kernel = QvrtStatus (*)(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& target);

QvrtStatus DirectKernel(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& target) {
  Scatter(input, layer.stKnlMat.pfMatData, GeometryOf(layer), target);
  return 0;
}

template <int kSize, int kStride>
QvrtStatus ScatterKernel(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& target) {
  ScatterFixed<kSize, kStride>(input, layer.stKnlMat.pfMatData, target);
  return 0;
}

/// The 3 x 3 kernel logs a failed border copy itself; the 4 x 4 one uses the copy that says why it refuses.
template <int kSize>
QvrtStatus GatherKernel(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& target) {
  // A border of kSize - 1 on every side makes the windows fit the full-size result: 5 values and a
  // kernel of 3 give a bordered row of 9, which has 7 window positions, as FullSizeOf computes for
  // stride 1.
  constexpr int kBorder = kSize - 1;
  const QvrtPad border{kBorder, kBorder, kBorder, kBorder};
  QvrtScratchImg bordered;
  // Without memory the copy has no destination, and refuses as such.
  static_cast<void>(bordered.allocate(input.iImgChnl, input.iImgHgt + 2 * kBorder, input.iImgWth + 2 * kBorder));
  if constexpr (kSize == 3) {
    const QvrtStatus status = qvMakeBorder3D_Neon(input, border, bordered);
    if (status != 0) return QVRT_REFUSE(QVRT_ERR_DECONV_BUFFER, "qvMakeBorder3D_Neon err: %d \n", status);
  } else if (qvPadImg3D(input, border, bordered) != 0) {
    return QVRT_ERR_DECONV_BUFFER;
  }
  Gather<kSize>(bordered, layer.stKnlMat.pfMatData, target);
  return 0;
}

constexpr Kernel qvDeconv2x2S2_neon = ScatterKernel<2, 2>;
constexpr Kernel qvDeconv3x3S1_neon = GatherKernel<3>;
constexpr Kernel qvDeconv3x3S2_neon = ScatterKernel<3, 2>;
constexpr Kernel qvDeconv4x4S1_neon = GatherKernel<4>;
constexpr Kernel qvDeconv4x4S2_neon = ScatterKernel<4, 2>;
constexpr Kernel qvDeconv4x4S4_neon = ScatterKernel<4, 4>;

constexpr struct {
  Geometry geometry;
  Kernel kernel;
} qvDeconvKernelTable[] = {
    {{2, 2, 2, 2}, qvDeconv2x2S2_neon}, {{3, 3, 1, 1}, qvDeconv3x3S1_neon}, {{3, 3, 2, 2}, qvDeconv3x3S2_neon},
    {{4, 4, 1, 1}, qvDeconv4x4S1_neon}, {{4, 4, 2, 2}, qvDeconv4x4S2_neon}, {{4, 4, 4, 4}, qvDeconv4x4S4_neon},
};

/// Computes the full-size result with `kernel` and, if the layer says so, cuts the pads off. `bias` may be null.
QvrtStatus RunAtFullSize(Kernel kernel, const QvrtImg& input, const QvrtDeconvLayer& layer, const float* bias,
                         const QvrtImg& output) {
  const FullSize full = FullSizeOf(input, GeometryOf(layer));
  const bool crop = layer.stPad.iPadFlag == 1;
  // Unless iPadFlag is 1 the pads are ignored, and the output must have the uncropped size.
  if (!IsFullSizeLessPads(output, full, crop ? layer.stPad : QvrtPad{})) return QVRT_ERR_DECONV_PARAM;
  if (!crop) {
    FillWithBias(output, bias);
    return kernel(input, layer, output);
  }

  const QvrtPad& pad = layer.stPad;
  // A negative pad could still satisfy the size test, but the copy below would then read outside
  // the uncropped map.
  if (std::min({pad.iPadTop, pad.iPadBottom, pad.iPadLeft, pad.iPadRight}) < 0) return QVRT_ERR_DECONV_PARAM;
  QvrtScratchImg uncropped;
  if (!uncropped.allocate(output.iImgChnl, full.height, full.width)) {
    return kernel == DirectKernel
               ? QVRT_REFUSE(QVRT_ERR_DECONV_BUFFER, "pfOutData_bordered: %p\n", uncropped.pfImgData)
               : QVRT_REFUSE(QVRT_ERR_DECONV_BUFFER, "stBorderOutImg.pfImgData: %p \n", uncropped.pfImgData);
  }
  FillWithBias(uncropped, bias);
  RETURN_IF_FAILED(kernel(input, layer, uncropped));
  qvCopyBlock(uncropped, {0, pad.iPadTop, pad.iPadLeft}, output, {}, qvExtent(output, 3));
  return 0;
}

// Any nonzero iBiasTerm brings in the bias here, whereas qvDeconvolutionGroup_neon asks for
// exactly 1.
QvrtStatus RunDirect(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output) {
  return RunAtFullSize(DirectKernel, input, layer, layer.iBiasTerm != 0 ? layer.stBiasData.pfVectData : nullptr,
                       output);
}

/// One row of the matrix product: the sum of the input planes, each times its weight for one tap.
ZEPH_VECTORISED void WeighPlanes(const QvrtImg& input, const float* weights, int weightStep,
                                 float* __restrict products) {
  // Clears the buffer first, so one buffer serves tap after tap. The weight step is the kernel's
  // tap count, which keeps the pointer on the same tap from one input plane to the next.
  const int area = input.area();
  std::fill_n(products, area, 0.f);
  for (int i = 0; i < input.iImgChnl; ++i, weights += weightStep) {
    const float* __restrict plane = input.plane(i);
    for (int p = 0; p < area; ++p) products[p] += *weights * plane[p];
  }
}

/// Adds one tap's products to an output plane, the first at (left, top), and drops what falls outside it.
void qvCol2Im(ConstView<float> products, int64_t left, int64_t top, const Geometry& kernel, View<float> plane) {
  for (int y = 0; y < products.height; ++y) {
    const int64_t row = top + int64_t{y} * kernel.strideY;
    // This test and the one on columns do the cropping: positions in the top or left pad come out
    // negative, those in the bottom or right pad lie past the plane.
    if (row < 0 || row >= plane.height) continue;
    float* dst = plane.row(static_cast<int>(row));
    for (int x = 0; x < products.width; ++x) {
      const int64_t column = left + int64_t{x} * kernel.strideX;
      if (column >= 0 && column < plane.width) dst[column] += products.at(x, y);
    }
  }
}

/// Weights times input as a matrix product, each row of which is spread over the output while it is still in cache.
QvrtStatus RunAsMatrix(const QvrtImg& input, const QvrtDeconvLayer& layer, const float* bias, const QvrtImg& output) {
  const Geometry kernel = GeometryOf(layer);
  // The pads apply here whatever iPadFlag says.
  if (!IsFullSizeLessPads(output, FullSizeOf(input, kernel), layer.stPad)) return QVRT_ERR_DECONV_PARAM;
  const QvrtFloats products = qvAllocFloats(input.area());
  if (!products) return QVRT_ERR_DECONV_BUFFER;

  FillWithBias(output, nullptr);
  const float* weights = layer.stKnlMat.pfMatData;
  for (int o = 0; o < output.iImgChnl; ++o, weights += ptrdiff_t{input.iImgChnl} * kernel.taps()) {
    for (int tap = 0; tap < kernel.taps(); ++tap) {
      WeighPlanes(input, weights + tap, kernel.taps(), products.get());
      // Tap 7 of a kernel 5 wide is row 1, column 2; with a left pad of 2 and a top pad of 1 its
      // first product goes to column 0, row 0.
      qvCol2Im(PackedView(products.get(), input.iImgWth, input.iImgHgt),
               int64_t{tap % kernel.width} - layer.stPad.iPadLeft, int64_t{tap / kernel.width} - layer.stPad.iPadTop,
               kernel, PackedView(output.plane(o), output.iImgWth, output.iImgHgt));
    }
  }
  if (bias) qvAddBias_neon(output, bias);
  return 0;
}

QvrtStatus qvDeconvolutionGroup_neon(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output) {
  const float* bias = layer.iBiasTerm == 1 ? layer.stBiasData.pfVectData : nullptr;
  for (const auto& [geometry, kernel] : qvDeconvKernelTable) {
    if (geometry == GeometryOf(layer)) return RunAtFullSize(kernel, input, layer, bias, output);
  }
  // Reached only when no table entry matched. RunDirect chooses the bias by its own rule, so the
  // pointer above is not passed on.
  if (layer.iDilation_h != 1 || layer.iDilation_w != 1) return RunDirect(input, layer, output);
  return RunAsMatrix(input, layer, bias, output);
}

QvrtStatus CheckArguments(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output) {
  const QvrtMat& weights = layer.stKnlMat;
  if (!weights.pfMatData)
    return QVRT_REFUSE(QVRT_ERR_DECONV_BUFFER, "stKnlMat_qvrt.pfMatData: %p \n", weights.pfMatData);
  if (!input.pfImgData || !output.pfImgData) return QVRT_ERR_DECONV_BUFFER;
  const int groups = layer.iGroupNum;
  // Must come before the remainders below, which would otherwise divide by a group count of zero.
  if (std::min({groups, layer.iKnlSize_h, layer.iKnlSize_w, layer.iStride_h, layer.iStride_w, layer.iDilation_h,
                layer.iDilation_w, input.iImgChnl, input.iImgHgt, input.iImgWth, output.iImgChnl}) < 1) {
    return QVRT_ERR_DECONV_PARAM;
  }
  if (input.iImgChnl % groups != 0 || output.iImgChnl % groups != 0) {
    return QVRT_REFUSE(QVRT_ERR_DECONV_PARAM, "InCh/group: %d, OutCh/group: %d\n", input.iImgChnl % groups,
                       output.iImgChnl % groups);
  }
  // Computed as a double because the product of three ints could overflow. A 3 x 3 kernel with 32
  // inputs in 4 groups needs 9 x 8 = 72 weights per output channel, which is the width the matrix
  // must have.
  const double weightsPerOutput = static_cast<double>(layer.iKnlSize_h) * layer.iKnlSize_w * (input.iImgChnl / groups);
  const bool biasFits =
      !layer.stBiasData.pfVectData || layer.iBiasTerm == 0 || layer.stBiasData.iVectLenth == output.iImgChnl;
  return weights.iMatHgt == output.iImgChnl && weights.iMatWth == weightsPerOutput && biasFits ? 0
                                                                                               : QVRT_ERR_DECONV_PARAM;
}

/// A depthwise layer is simply one group per channel.
QvrtStatus RunGroups(Kernel runGroup, const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output) {
  RETURN_IF_FAILED(CheckArguments(input, layer, output));
  const int inputs = input.iImgChnl / layer.iGroupNum, outputs = output.iImgChnl / layer.iGroupNum;
  QvrtDeconvLayer group = layer;
  for (int g = 0; g < layer.iGroupNum; ++g) {
    // A failing group ends the run, with the output of earlier groups already written.
    RETURN_IF_FAILED(runGroup(input.channels(g * inputs, inputs), group, output.channels(g * outputs, outputs)));
    // Skips one matrix row per output channel of the group: 4 outputs of 72 weights move the
    // pointer by 288. The bias pointer moves only if there is one, so that null still means no
    // bias.
    group.stKnlMat.pfMatData += ptrdiff_t{outputs} * layer.stKnlMat.iMatWth;
    if (layer.iBiasTerm != 0 && group.stBiasData.pfVectData) group.stBiasData.pfVectData += outputs;
  }
  return 0;
}

}  // namespace

// Accepts two framework codes and refuses the rest before looking at the maps. A failure is logged
// again here as a bare hexadecimal code, after any message from deeper down.
QvrtStatus qvDeconvolution_neon(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output) {
  const QvrtStatus status = layer.iFramework == QVRT_FRAMEWORK_CEIL || layer.iFramework == QVRT_FRAMEWORK_SAME
                                ? RunGroups(qvDeconvolutionGroup_neon, input, layer, output)
                                : QVRT_REFUSE(QVRT_ERR_DECONV_PARAM, "Deconv Net Frame Error \n");
  return status == 0 ? 0 : QVRT_REFUSE(status, "%x \n", status);
}

// Runs the direct kernel for every geometry, and neither reads the framework code nor logs the
// final status.
QvrtStatus qvDeconvolution_c(const QvrtImg& input, const QvrtDeconvLayer& layer, const QvrtImg& output) {
  return RunGroups(RunDirect, input, layer, output);
}

}  // namespace zeph
