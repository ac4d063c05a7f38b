/*
 * Computes one group of a convolution with a ready-made kernel, through a column matrix, or with
 * plain loops when that matrix cannot be allocated. Each path first borders the input if the layer
 * pads, then compares the size with the output's, and only then computes, because the kernels
 * check no sizes themselves. The two scratch images are allocated once and refilled by each group,
 * so groups that share a scratch must run one after another.
 */
#include "nn/cpu/conv/paths.h"

#include <algorithm>

#include "base/result.h"
#include "nn/cpu/border_copy.h"
#include "nn/cpu/conv/kernels.h"
#include "nn/log.h"

namespace zeph {
namespace {

constexpr int kMaxTableDilation = 8;

using BorderCopy = QvrtStatus (*)(const QvrtImg&, const QvrtPad&, const QvrtImg&);

/// Replaces `input` with its bordered copy if the layer pads. Gives QVRT_ERR_CONV_MEMORY or a code of the copy.
QvrtStatus ApplyPads(const QvrtPad& pad, BorderCopy copy, QvrtScratchImg& bordered, QvrtImg& input) {
  // Without the flag the input stays as it is even if pad widths are set; Yields then decides
  // whether its size still suits the output.
  if (pad.iPadFlag != 1) return 0;
  const int64_t height = int64_t{input.iImgHgt} + pad.iPadTop + pad.iPadBottom;
  const int64_t width = int64_t{input.iImgWth} + pad.iPadLeft + pad.iPadRight;
  // Zero widths make the copy needless, but a pad type that is not known still goes to the copy,
  // whose status then counts.
  if (height == input.iImgHgt && width == input.iImgWth && qvHasKnownPadType(pad)) return 0;
  // A later group finds the block of the first and overwrites it, which works because all groups
  // have the same padded size.
  if (!bordered.pfImgData && !bordered.allocate(input.iImgChnl, height, width)) return QVRT_ERR_CONV_MEMORY;
  RETURN_IF_FAILED(copy(input, pad, bordered));
  // This takes a view only. The scratch keeps the floats, so the view lasts until the next group
  // refills them.
  input = bordered;
  return 0;
}

// A padded height of 226 with kernel 3, stride 2 and dilation 1 gives (226 - 2 - 1) / 2 + 1 = 112.
int OutputHeight(const QvrtImg& input, const QvrtConvParam& param) {
  return static_cast<int>(qvConvOutputSide(input.iImgHgt, param.iKnlSize_h, param.iStride_h, param.iDilation_h));
}

int OutputWidth(const QvrtImg& input, const QvrtConvParam& param) {
  return static_cast<int>(qvConvOutputSide(input.iImgWth, param.iKnlSize_w, param.iStride_w, param.iDilation_w));
}

/// Whether an input, as it is, yields the output. It may not when the layer has pad widths but does not apply them.
bool Yields(const QvrtImg& input, const QvrtConvParam& param, const QvrtImg& output) {
  // The size rule alone lets a kernel pass that is less than a stride too large.
  const bool holdsKernel = input.iImgHgt > int64_t{param.iKnlSize_h - 1} * param.iDilation_h &&
                           input.iImgWth > int64_t{param.iKnlSize_w - 1} * param.iDilation_w;
  // Side 2 with kernel 3 and stride 2 would give (2 - 2 - 1) / 2 + 1 = 1, since the division
  // truncates towards zero. Hence the sizes count only if the kernel fits.
  return holdsKernel && OutputHeight(input, param) == output.iImgHgt && OutputWidth(input, param) == output.iImgWth;
}

QvrtStatus PadForKernel(const QvrtPad& pad, QvrtConvScratch& scratch, QvrtImg& input) {
  const QvrtStatus status = ApplyPads(pad, qvMakeBorder3D_Neon, scratch.bordered, input);
  if (status == QVRT_ERR_CONV_MEMORY) QVRT_LOG("NULL == pfTmpBorderImg \n");
  return status;
}

QvrtStatus Logged(QvrtStatus status) {
  QVRT_LOG("%x \n", status);
  return status;
}

// The restrict promise holds because the target lies in the column matrix and the source in the
// input or its bordered copy.
void qvIm2colStrided(const float* source, int stride, int count, float* __restrict target) {
  for (int x = 0; x < count; ++x) target[x] = source[ptrdiff_t{x} * stride];
}

/// Plane (c, i, j) of `columns` receives what tap (i, j) sees of channel c at each output position.
QvrtStatus qvIm2col_neon(QvrtImg input, const QvrtConvParam& param, QvrtScratchImg& bordered, const QvrtImg& columns) {
  if (!input.pfImgData || !columns.pfImgData) return Logged(QVRT_ERR_COLUMNS_NULL);
  const bool commonStride = param.iStride_h == param.iStride_w && param.iStride_w <= 2;
  const QvrtStatus status = ApplyPads(param.stPad, commonStride ? qvMakeBorder3D_Neon : qvPadImg3D, bordered, input);
  // A lack of memory gets the column path's own code here, while codes from the border copy pass
  // unchanged.
  if (status != 0) return status == QVRT_ERR_CONV_MEMORY ? Logged(QVRT_ERR_COLUMNS_MEMORY) : status;
  if (!Yields(input, param, columns)) return QVRT_ERR_CONV_PARAM;

  for (int k = 0; k < columns.iImgChnl; ++k) {
    // k counts taps in the order of the weights, so plane k meets weight k in the product. For a 3
    // x 3 kernel, k = 14 gives j = 2, i = 1 and c = 1, and back again (1 * 3 + 1) * 3 + 2 = 14.
    const int j = k % param.iKnlSize_w, i = k / param.iKnlSize_w % param.iKnlSize_h;
    const int c = k / param.iKnlSize_w / param.iKnlSize_h;
    for (int y = 0; y < columns.iImgHgt; ++y) {
      const float* source = input.row(c, y * param.iStride_h + i * param.iDilation_h) + j * param.iDilation_w;
      if (param.iStride_w == 1) {
        std::copy_n(source, columns.iImgWth, columns.row(k, y));
      } else {
        qvIm2colStrided(source, param.iStride_w, columns.iImgWth, columns.row(k, y));
      }
    }
  }
  return 0;
}

/// The column matrix if there is memory for it, else the direct path.
QvrtStatus ConvolveAnyShape(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch) {
  const int64_t planes = int64_t{part.input.iImgChnl} * param.iKnlSize_h * param.iKnlSize_w;
  // The product is taken in 64 bits, so a matrix that is too large is refused by allocate and ends
  // in the direct path rather than wrapping.
  if (scratch.columns.pfImgData || scratch.columns.allocate(planes, part.output.iImgHgt, part.output.iImgWth)) {
    return qvConvColumnGemm_neon(part, param, scratch);
  }
  return qvConvDirect_c(part, param, scratch);
}

// The sum starts from the bias that the caller passes in. The weight pointer is a copy that runs
// through channels, rows and columns, so each output position starts again at the same first
// weight.
float SumWindow(const QvrtImg& input, const QvrtConvParam& param, int y, int x, const float* weight, float sum) {
  for (int c = 0; c < input.iImgChnl; ++c) {
    for (int i = 0; i < param.iKnlSize_h; ++i) {
      const float* row = input.row(c, y * param.iStride_h + i * param.iDilation_h) + x * param.iStride_w;
      for (int j = 0; j < param.iKnlSize_w; ++j) sum += row[j * param.iDilation_w] * *weight++;
    }
  }
  return sum;
}

}  // namespace

QvrtStatus qvConvDispatch_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch) {
  if (param.iDilation_h != param.iDilation_w || param.iDilation_h > kMaxTableDilation) {
    return ConvolveAnyShape(part, param, scratch);
  }
  // Dilations are equal from here on. A 3 x 3 kernel with strides 1 and 2 is not square in this
  // sense; it goes to the shape kernels, which hand it on to the column matrix.
  const bool square = param.iKnlSize_h == param.iKnlSize_w && param.iStride_h == param.iStride_w;
  return square ? qvConvTableKernels_neon(part, param, scratch) : qvConvShapeKernels_neon(part, param, scratch);
}

QvrtStatus qvConvTableKernels_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch) {
  const QvrtConvKernel kernel = qvFindConvTableKernel(param.iKnlSize_w, param.iStride_w, param.iDilation_h);
  // The fallback comes before any padding and gets the original part, because the other paths
  // border the input themselves. A padded part would be bordered twice.
  if (!kernel) return ConvolveAnyShape(part, param, scratch);

  QvrtConvPart padded = part;
  RETURN_IF_FAILED(PadForKernel(param.stPad, scratch, padded.input));
  // The kernel takes its loop bounds from the output and reads the input accordingly, so a wrong
  // size must stop here.
  if (!Yields(padded.input, param, part.output)) {
    QVRT_LOG("iOutImgW: %d, iOutImgW_: %d, iOutImgH: %d, iOutImgH_: %d \n", part.output.iImgWth,
             OutputWidth(padded.input, param), part.output.iImgHgt, OutputHeight(padded.input, param));
    return QVRT_ERR_CONV_PARAM;
  }
  kernel(padded);
  return 0;
}

QvrtStatus qvConvShapeKernels_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch) {
  // Testing one dilation is enough because the dispatcher sends only equal ones here.
  const bool dense = param.iStride_h == 1 && param.iStride_w == 1 && param.iDilation_h == 1;
  const QvrtConvKernel kernel = dense ? qvFindConvShapeKernel(param.iKnlSize_h, param.iKnlSize_w) : nullptr;
  if (!kernel) return ConvolveAnyShape(part, param, scratch);

  QvrtConvPart padded = part;
  RETURN_IF_FAILED(PadForKernel(param.stPad, scratch, padded.input));
  if (!Yields(padded.input, param, part.output)) return QVRT_ERR_CONV_PARAM;
  kernel(padded);
  return 0;
}

QvrtStatus qvConvColumnGemm_neon(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch) {
  RETURN_IF_FAILED(qvIm2col_neon(part.input, param, scratch.bordered, scratch.columns));
  // The product overwrites the output, starting from zero as no bias is given. The bias must
  // therefore be added afterwards.
  qvConvColumnProduct({scratch.columns, part.weights, nullptr, part.output});
  if (part.bias) qvAddBias_neon(part.output, part.bias);
  return 0;
}

QvrtStatus qvConvDirect_c(const QvrtConvPart& part, const QvrtConvParam& param, QvrtConvScratch& scratch) {
  QvrtImg input = part.input;
  const QvrtImg& output = part.output;
  const QvrtStatus status = ApplyPads(param.stPad, qvPadImg3D, scratch.bordered, input);
  if (status != 0) return status == QVRT_ERR_CONV_MEMORY ? Logged(status) : status;
  if (!Yields(input, param, output)) return Logged(QVRT_ERR_CONV_PARAM);

  // With 8 input channels and a 3 x 3 kernel this is 72, so the weights of output channel 2 start
  // at 144.
  const ptrdiff_t weightsPerChannel = ptrdiff_t{input.iImgChnl} * param.iKnlSize_h * param.iKnlSize_w;
  for (int m = 0; m < output.iImgChnl; ++m) {
    const float* weights = part.weights + m * weightsPerChannel;
    const float bias = part.bias ? part.bias[m] : 0;
    for (int y = 0; y < output.iImgHgt; ++y) {
      for (int x = 0; x < output.iImgWth; ++x) output.row(m, y)[x] = SumWindow(input, param, y, x, weights, bias);
    }
  }
  return 0;
}

}  // namespace zeph
