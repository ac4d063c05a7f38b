#include <cmath>
#include <optional>

#include "base/bands.h"
#include "base/vectorised.h"
#include "engine/image/filters/median.h"

namespace zeph {
namespace {

constexpr int kRunLength = 32;

/// One position of the window, as an offset into each plane.
struct Sample {
  ptrdiff_t value;
  ptrdiff_t luma;
  ptrdiff_t chroma;
  float weight;
};

struct JointMedian {
  ConstView<uint8_t> values;
  ConstView<uint8_t> luma;
  ConstView<uint8_t> chroma;
  Buffer<Sample> samples;
  std::array<float, 256> lumaWeights;
  std::array<float, 512> chromaWeights;  ///< by the sum of both differences
};

float Gaussian(int squaredDistance, float sigma) {
  return std::exp(-0.5f * static_cast<float>(squaredDistance) / (sigma * sigma));
}

Result BuildTables(JointMedian& filter, const JointMedianParam& param, MemMgr* memory) {
  for (int d = 0; d < std::ssize(filter.lumaWeights); ++d) filter.lumaWeights[d] = Gaussian(d * d, param.sigmaLuma);
  for (int d = 0; d < std::ssize(filter.chromaWeights); ++d)
    filter.chromaWeights[d] = Gaussian(d * d, param.sigmaChroma);

  // With an odd reach the steps of two pass over the centre.
  const int reach = param.ksize / 2;
  RETURN_IF_FAILED(filter.samples.allocate(size_t{1} * (reach + 1) * (reach + 1), memory));
  Sample* sample = filter.samples.data();
  for (int dy = -reach; dy <= reach; dy += 2) {
    for (int dx = -reach; dx <= reach; dx += 2) {
      *sample++ = {dy * filter.values.pitch + dx, dy * filter.luma.pitch + dx, dy * filter.chroma.pitch + 2 * dx,
                   Gaussian(dx * dx + dy * dy, param.sigmaSpatial)};
    }
  }
  return POK;
}

/// The lowest and the highest sample of each of `count` windows side by side.
ZEPH_VECTORISED void FindValueRanges(const uint8_t* centres, std::span<const Sample> samples,
                                     uint8_t* __restrict lowest, uint8_t* __restrict highest, int count) {
  std::fill_n(lowest, count, 255);
  std::fill_n(highest, count, 0);
  for (const Sample& sample : samples) {
    const uint8_t* values = centres + sample.value;
    for (int i = 0; i < count; ++i) {
      const uint8_t value = values[i], low = lowest[i], high = highest[i];
      lowest[i] = value < low ? value : low;
      highest[i] = value > high ? value : high;
    }
  }
}

/// Nothing when no sample has any weight.
std::optional<uint8_t> WeightedMedian(const JointMedian& filter, int x, int y, uint8_t lowest, uint8_t highest) {
  const uint8_t *values = &filter.values.at(x, y), *luma = &filter.luma.at(x, y), *chroma = &filter.chroma.at(2 * x, y);
  const auto weightOf = [&](const Sample& sample) {
    const int colourDistance =
        std::abs(chroma[sample.chroma] - chroma[0]) + std::abs(chroma[sample.chroma + 1] - chroma[1]);
    return filter.lumaWeights[std::abs(luma[sample.luma] - luma[0])] * filter.chromaWeights[colourDistance] *
           sample.weight;
  };
  if (lowest == highest) {
    const bool weighted =
        std::ranges::any_of(filter.samples, [&](const Sample& sample) { return weightOf(sample) > 0; });
    return weighted ? std::optional(lowest) : std::nullopt;
  }

  std::array<float, 256> histogram;
  std::fill(histogram.begin() + lowest, histogram.begin() + highest + 1, 0.0f);
  float total = 0;
  for (const Sample& sample : filter.samples) {
    const float weight = weightOf(sample);
    histogram[values[sample.value]] += weight;
    total += weight;
  }
  float sum = 0;
  for (int value = lowest; value <= highest; ++value) {
    sum += histogram[value];
    if (sum > 0.5f * total) return static_cast<uint8_t>(value);
  }
  return std::nullopt;
}

void FilterRun(const JointMedian& filter, int threshold, const uint8_t* mask, uint8_t* dst, int x, int y, int count) {
  const uint8_t* values = &filter.values.at(x, y);
  const auto wanted = [&](int i) { return (mask[i] != 0) & (values[i] > threshold); };
  int wantedCount = 0;
  for (int i = 0; i < count; ++i) wantedCount += wanted(i);
  if (wantedCount == 0) return;

  std::array<uint8_t, kRunLength> lowest, highest;
  FindValueRanges(values, filter.samples.span(), lowest.data(), highest.data(), count);
  for (int i = 0; i < count; ++i) {
    if (wanted(i)) dst[i] = WeightedMedian(filter, x + i, y, lowest[i], highest[i]).value_or(dst[i]);
  }
}

}  // namespace

Result Median_JointWeighted(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> values, ConstView<uint8_t> luma,
                            ConstView<Pixel2> chroma, ConstView<uint8_t> mask, View<uint8_t> dst,
                            const JointMedianParam& param) {
  const int reach = param.ksize / 2;
  const Rect area{reach, reach, values.width - reach, values.height - reach};
  if (reach < 0 || Rect_IsEmpty(area)) return POK;
  JointMedian filter{values, luma, chroma.as<uint8_t>()};
  RETURN_IF_FAILED(BuildTables(filter, param, memory));
  return RunBands(pool, kMaxBands, Rect_Height(area), [&](RowRange rows) {
    for (int y = area.top + rows.begin; y < area.top + rows.end; ++y) {
      for (int x = area.left; x < area.right; x += kRunLength) {
        FilterRun(filter, param.threshold, &mask.at(x, y), &dst.at(x, y), x, y, std::min(kRunLength, area.right - x));
      }
    }
  });
}

}  // namespace zeph
