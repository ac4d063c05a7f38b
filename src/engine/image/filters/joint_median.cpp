#include <cmath>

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

/// The windows of pixels side by side, worked on together, so that their sums do not wait for one another.
struct Run {
  const uint8_t* values;
  const uint8_t* luma;
  const uint8_t* chroma;
  int count;
  std::span<const uint8_t> wanted;  ///< the pixels to be filtered
};

using RunWeights = std::array<float, kRunLength>;

/// The lowest and the highest value in every second row.
ZEPH_VECTORISED std::pair<int, int> FindValueRange(ConstView<uint8_t> values) {
  uint8_t lowest = 255, highest = 0;
  for (int y = 0; y < values.height; y += 2) {
    for (const uint8_t value : std::span(values.row(y), values.width)) {
      lowest = value < lowest ? value : lowest;
      highest = value > highest ? value : highest;
    }
  }
  return {lowest, highest};
}

/// Adds one sample of every wanted window to that window's column of `histograms`, and to its total.
ZEPH_VECTORISED void AddSample(const JointMedian& filter, const Run& run, Sample sample,
                               RunWeights* __restrict histograms, float* __restrict totals) {
  std::array<uint16_t, kRunLength> lumaSteps, chromaSteps;
  const uint8_t *luma = run.luma + sample.luma, *chroma = run.chroma + sample.chroma;
  for (int i = 0; i < run.count; ++i) {
    lumaSteps[i] = static_cast<uint16_t>(std::abs(luma[i] - run.luma[i]));
    chromaSteps[i] = static_cast<uint16_t>(std::abs(chroma[2 * i] - run.chroma[2 * i]) +
                                           std::abs(chroma[2 * i + 1] - run.chroma[2 * i + 1]));
  }
  for (const int i : run.wanted) {
    const float weight = filter.lumaWeights[lumaSteps[i]] * filter.chromaWeights[chromaSteps[i]] * sample.weight;
    histograms[run.values[sample.value + i]][i] += weight;
    totals[i] += weight;
  }
}

/// Writes the wanted pixels, all of whose samples lie in `windows`. One without any weight is left alone.
void FilterRun(const JointMedian& filter, const Run& run, ConstView<uint8_t> windows, uint8_t* dst) {
  const auto [lowest, highest] = FindValueRange(windows);
  if (lowest == highest && std::count(dst, dst + run.count, lowest) == run.count) return;  // nothing could change

  std::array<RunWeights, 256> histograms;
  RunWeights totals{};
  std::fill(histograms.begin() + lowest, histograms.begin() + highest + 1, RunWeights{});
  for (const Sample& sample : filter.samples) AddSample(filter, run, sample, histograms.data(), totals.data());
  for (const int i : run.wanted) {
    int value = lowest;
    for (float sum = 0; value <= highest; ++value) {
      sum += histograms[value][i];
      if (sum > 0.5f * totals[i]) break;
    }
    if (value <= highest) dst[i] = static_cast<uint8_t>(value);
  }
}

void FilterRow(const JointMedian& filter, const JointMedianParam& param, const uint8_t* mask, uint8_t* dst, int y) {
  const int reach = param.ksize / 2, end = filter.values.width - reach;
  const uint8_t* values = filter.values.row(y);
  for (int x = reach; x < end; x += kRunLength) {
    const int count = std::min(kRunLength, end - x);
    std::array<uint8_t, kRunLength> wanted;
    size_t wantedCount = 0;
    for (int i = 0; i < count; ++i) {
      if (mask[x + i] != 0 && values[x + i] > param.threshold) wanted[wantedCount++] = static_cast<uint8_t>(i);
    }
    if (wantedCount == 0) continue;
    const Run run{values + x, &filter.luma.at(x, y), &filter.chroma.at(2 * x, y), count, {wanted.data(), wantedCount}};
    FilterRun(filter, run, filter.values.crop({x - reach, y - reach, x + count + reach, y + reach + 1}), dst + x);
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
    for (int y = area.top + rows.begin; y < area.top + rows.end; ++y)
      FilterRow(filter, param, mask.row(y), dst.row(y), y);
  });
}

}  // namespace zeph
