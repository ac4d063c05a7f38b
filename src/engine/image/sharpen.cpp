#include "engine/image/sharpen.h"

#include <cmath>

#include "base/bands.h"
#include "base/box_sum.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kGainBits = 7;
constexpr int kLowestDifference = -25;  // there is no such limit on the bright side

/// The levels to add to a pixel, by its difference from the mean minus kLowestDifference.
using BoostTable = std::array<int32_t, 256 - kLowestDifference>;

int DetailWeight(int difference, int gain, float sigma) {
  if (difference == 0) return 0;
  if (sigma == 0) return gain;
  const float fade = 1 - std::exp(static_cast<float>(-difference * difference) / ((sigma + sigma) * sigma));
  return SaturateCast<int>(fade * static_cast<float>(gain) + 0.5f);
}

BoostTable BuildBoostTable(int gain, uint8_t sigma) {
  BoostTable table;
  for (int difference = kLowestDifference; difference < 256; ++difference) {
    const int64_t boost = (int64_t{difference} * DetailWeight(difference, gain, sigma)) >> kGainBits;
    table[difference - kLowestDifference] = SaturateCast<int16_t>(boost);
  }
  return table;
}

ZEPH_VECTORISED void SharpenDetail_Row(uint8_t* __restrict dst, const uint8_t* __restrict src,
                                       const uint32_t* __restrict sums, const int32_t* __restrict boosts, int width,
                                       uint32_t reciprocal) {
  for (int x = 0; x < width; ++x) {
    const int mean = static_cast<int>(sums[x] * reciprocal >> kBoxMeanBits);
    const int difference = std::max(src[x] - mean, kLowestDifference);
    dst[x] = SaturateCast<uint8_t>(src[x] + boosts[difference - kLowestDifference]);
  }
}

}  // namespace

Result ImgPlane_SharpenDetailU8(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int gain, int radius,
                                uint8_t sigma) {
  if (radius < 0) return PERR_INVALID_ARG;
  const BoostTable boosts = BuildBoostTable(gain, sigma);
  return RunBands(pool, src.height, [&](RowRange rows) {
    return BoxSum_ForEachRow(src, radius, rows, [&](int y, const uint32_t* sums) {
      SharpenDetail_Row(dst.row(y), src.row(y), sums, boosts.data(), src.width, BoxMean_Reciprocal(radius));
    });
  });
}

}  // namespace zeph
