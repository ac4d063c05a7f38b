#include "nn/cpu/layers/lrn.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/geometry.h"
#include "base/vectorised.h"
#include "nn/cpu/layers/approximations.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

/// The part of the window about `centre` that lies within 0..length.
RowRange WindowAbout(int centre, int size, int length) {
  const int64_t begin = centre - size / 2;
  return {static_cast<int>(std::max<int64_t>(begin, 0)), static_cast<int>(std::min<int64_t>(begin + size, length))};
}

ZEPH_VECTORISED void SumAcrossChannels(const QvrtImg& squares, int channel, int size, float* __restrict sums) {
  const int area = squares.area();
  const RowRange channels = WindowAbout(channel, size, squares.iImgChnl);
  std::fill_n(sums, area, 0.f);
  for (int c = channels.begin; c < channels.end; ++c) {
    for (int i = 0; i < area; ++i) sums[i] += squares.plane(c)[i];
  }
}

void SumWithinChannel(const QvrtImg& squares, int channel, int size, float* sums) {
  for (int y = 0; y < squares.iImgHgt; ++y) {
    const RowRange rows = WindowAbout(y, size, squares.iImgHgt);
    for (int x = 0; x < squares.iImgWth; ++x) {
      const RowRange columns = WindowAbout(x, size, squares.iImgWth);
      float sum = 0;
      for (int i = rows.begin; i < rows.end; ++i) {
        sum = std::accumulate(squares.row(channel, i) + columns.begin, squares.row(channel, i) + columns.end, sum);
      }
      *sums++ = sum;
    }
  }
}

/// The first `fast` values take the power from the polynomials.
ZEPH_VECTORISED void Attenuate(const float* src, const float* sums, int count, int fast, float alpha, float beta,
                               float* dst) {
  for (int i = 0; i < fast; ++i) dst[i] = src[i] * qvApproximateExp(-beta * qvApproximateLog(alpha * sums[i] + 1));
  for (int i = fast; i < count; ++i) {
    dst[i] = static_cast<float>(src[i] * std::pow(double{alpha * sums[i] + 1}, double{-beta}));
  }
}

QvrtStatus Lrn(const QvrtImg& input, const QvrtLrnLayer& layer, const QvrtImg& output, QvrtForm form) {
  if (!input.pfImgData || !output.pfImgData) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_LRN_PARAM, "pstInpImg->pfImgData: %p, pstOutImg->pfImgData: %p \n",
                          input.pfImgData, output.pfImgData);
  }
  const bool across = layer.enNormRegion == QVRT_LRN_ACROSS_CHANNELS;
  if ((!across && layer.enNormRegion != QVRT_LRN_WITHIN_CHANNEL) || layer.iLocalSize < 1 ||
      !qvSameShape(input, output)) {
    return QVRT_ERR_LRN_PARAM;
  }
  const int area = input.area();
  QvrtScratchImg squares;
  if (!squares.allocate(input.iImgChnl, input.iImgHgt, input.iImgWth)) {
    return QVRT_REFUSE_AS(form, QVRT_ERR_LRN_MEMORY, "pfSquaredImgData: %p \n", squares.pfImgData);
  }
  const QvrtFloats sums = qvAllocFloats(area);
  if (!sums) {
    if (form == QvrtForm::kVector) QVRT_LOG("pfSquaredImgData: %p \n", squares.pfImgData);
    return QVRT_REFUSE_AS(form, QVRT_ERR_LRN_MEMORY, "pfSquareSum: %p \n", sums.get());
  }

  for (int c = 0; c < input.iImgChnl; ++c) {
    qvMapValues(input.plane(c), squares.plane(c), area, [](float x) { return x * x; });
  }
  const auto side = static_cast<float>(layer.iLocalSize);
  const float alpha = layer.fLrnAlpha / (across ? side : side * side);
  const int fast = across ? qvApproximatedCount(area, form) : 0;
  for (int c = 0; c < input.iImgChnl; ++c) {
    if (across) {
      SumAcrossChannels(squares, c, layer.iLocalSize, sums.get());
    } else {
      SumWithinChannel(squares, c, layer.iLocalSize, sums.get());
    }
    Attenuate(input.plane(c), sums.get(), area, fast, alpha, layer.fLrnBeta, output.plane(c));
  }
  return 0;
}

}  // namespace

QvrtStatus qvLrn_neon(const QvrtImg& input, const QvrtLrnLayer& layer, const QvrtImg& output) {
  return Lrn(input, layer, output, QvrtForm::kVector);
}

QvrtStatus qvLrn_c(const QvrtImg& input, const QvrtLrnLayer& layer, const QvrtImg& output) {
  return Lrn(input, layer, output, QvrtForm::kPlain);
}

}  // namespace zeph
