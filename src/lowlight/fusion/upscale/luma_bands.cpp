/*
 * Fills the gaps between source samples and then recomputes those near dense edges. Filling writes
 * each source row to every kFactor-th destination row, widened across, and interpolates the rows
 * between from these. Refining replaces the new pixels of chosen blocks with weighted sums of
 * source samples, the weights being picked by the local pattern. Source samples stay unchanged at
 * the top left of their blocks in both passes.
 */
#include "lowlight/fusion/upscale/luma_bands.h"

#include "base/numeric.h"
#include "base/vectorised.h"
#include "lowlight/fusion/upscale/class_filters.h"

namespace zeph {
namespace {

// In source pixels. It also keeps the neighbours at distance one that RefineBand looks up in
// `dense` inside the plane.
constexpr int kRefineMargin = 2;

/// Catmull-Rom weights in Q15, for the samples before, at the two ends of, and after an interval.
using CubicWeights = std::array<int, 4>;

// Each set sums to 32768, so flat areas keep their value. Phases past the middle use the early
// weights in reverse: phase 3 of 4 mirrors phase 1, while phase 2 of 4 is the symmetric middle
// case.
constexpr CubicWeights CubicWeightsAt(int phase, int factor) {
  if (2 * phase == factor) return {-2048, 18432, 18432, -2048};
  const CubicWeights early =
      factor == 3 ? CubicWeights{-2427, 25486, 10923, -1214} : CubicWeights{-2304, 28416, 7424, -768};
  return phase == 1 ? early : CubicWeights{early[3], early[2], early[1], early[0]};
}

// The negative outer weights can overshoot, hence the clamp: 0, 255, 255, 0 at the middle phase
// gives 287, which becomes 255.
uint8_t Cubic(const CubicWeights& weights, int a, int b, int c, int d) {
  return Clamp((weights[0] * a + weights[1] * b + weights[2] * c + weights[3] * d + (1 << 14)) >> 15, 0, 255);
}

template <int kFactor>
uint8_t Linear(int phase, int b, int c) {
  // The bias is smaller than kFactor, so phase 0 returns b exactly, and equal ends return their
  // common value. For factor 3 it rounds fractions up: phase 1 between 10 and 20 gives 42 / 3 =
  // 14.
  return ((kFactor - phase) * b + phase * c + (kFactor + 1) / 2) / kFactor;
}

template <int kFactor>
ZEPH_VECTORISED void FillAcross(const uint8_t* in, uint8_t* __restrict out, int width) {
  // The cubic reads from x - 1 to x + 2, so it covers only intervals with a sample on both outer
  // sides.
  for (int x = 1; x < width - 2; ++x) {
    out[x * kFactor] = in[x];
#pragma GCC unroll 3
    for (int phase = 1; phase < kFactor; ++phase) {
      out[x * kFactor + phase] = Cubic(CubicWeightsAt(phase, kFactor), in[x - 1], in[x], in[x + 1], in[x + 2]);
    }
  }
  // At width 2 both entries are interval 0, which is then written twice with the same values.
  for (const int x : {0, width - 2}) {
    for (int phase = 0; phase < kFactor; ++phase) out[x * kFactor + phase] = Linear<kFactor>(phase, in[x], in[x + 1]);
  }
  std::fill_n(out + (width - 1) * kFactor, kFactor, in[width - 1]);
}

/// Row `phase` of the interval below source row `y` of the band.
template <int kFactor>
ZEPH_VECTORISED void FillDown(View<uint8_t> band, int y, int phase) {
  const int lastRow = band.height / kFactor - 1, width = band.width;
  const auto lattice = [&](int row) -> const uint8_t* { return band.row(Clamp(row, 0, lastRow) * kFactor); };
  const uint8_t *a = lattice(y - 1), *b = lattice(y), *c = lattice(y + 1), *d = lattice(y + 2);
  uint8_t* __restrict out = band.row(y * kFactor + phase);
  // With 10 source rows in the band, intervals 0 and 8 are linear and 1 to 7 cubic. For row 9 the
  // clamp makes b and c the same row, so the linear formula copies it.
  if (y == 0 || y >= lastRow - 1) {
    for (int x = 0; x < width; ++x) out[x] = Linear<kFactor>(phase, b[x], c[x]);
  } else {
    const CubicWeights weights = CubicWeightsAt(phase, kFactor);
    for (int x = 0; x < width; ++x) out[x] = Cubic(weights, a[x], b[x], c[x], d[x]);
  }
}

template <int kFactor>
void EdgeUpscaler_RefineBlock(ConstView<uint8_t> src, View<uint8_t> dst, int x, int y) {
  using Filters = EdgeFilters<kFactor>;
  typename Filters::Samples samples;
  for (int tap = 0; tap < Filters::kTaps; ++tap) {
    samples[tap] = src.at(x + Filters::kPattern[tap].x, y + Filters::kPattern[tap].y);
  }
  const int16_t* table = kFactor == 2 ? EdgeFilterTable2 : kFactor == 3 ? EdgeFilterTable3 : EdgeFilterTable4;
  const int16_t* weights = table + Filters::ClassOf(samples) * Filters::kWeightsPerClass;
  // Pixel 0 is the source sample itself and is skipped. For factor 3, pixel 5 is dx 2, dy 1.
  for (int pixel = 1; pixel < kFactor * kFactor; ++pixel) {
    const int dx = pixel % kFactor, dy = pixel / kFactor;
    int sum = 0;
    for (int tap = 0; tap < Filters::kTaps; ++tap) sum += weights[Filters::WeightIndex(tap, dx, dy)] * samples[tap];
    dst.at(x * kFactor + dx, y * kFactor + dy) = SaturateCast<uint8_t>(sum >> Filters::kWeightBits);
  }
}

}  // namespace

template <int kFactor>
void EdgeUpscaler_FillBand(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows) {
  for (int y = rows.begin; y < rows.end; ++y) FillAcross<kFactor>(src.row(y), dst.row(y * kFactor), src.width);
  // Cutting the view to the band makes FillDown clamp at the band's own rows, so it never reads
  // rows that another thread may still be writing. All rows must be filled across first, because
  // an interval needs up to two source rows below it.
  const View<uint8_t> band = dst.rows({rows.begin * kFactor, rows.end * kFactor});
  for (int y = 0; y < rows.size(); ++y) {
    for (int phase = 1; phase < kFactor; ++phase) FillDown<kFactor>(band, y, phase);
  }
}

template <int kFactor>
void EdgeUpscaler_RefineBand(ConstView<uint8_t> src, ConstView<uint8_t> dense, View<uint8_t> dst, RowRange rows) {
  for (int y = std::max(rows.begin, kRefineMargin); y < std::min(rows.end, src.height - kRefineMargin); ++y) {
    const uint8_t *above = dense.row(y - 1), *row = dense.row(y), *below = dense.row(y + 1);
    for (int x = kRefineMargin; x < src.width - kRefineMargin; ++x) {
      // The block is refined if the pixel or one of its four direct neighbours is marked; diagonal
      // neighbours do not count.
      if (above[x] | row[x - 1] | row[x] | row[x + 1] | below[x]) EdgeUpscaler_RefineBlock<kFactor>(src, dst, x, y);
    }
  }
}

// The templates are defined in this source file, so callers link against these instances. Another
// factor needs lines here, its own cubic weights and a filter table.
template void EdgeUpscaler_FillBand<2>(ConstView<uint8_t>, View<uint8_t>, RowRange);
template void EdgeUpscaler_FillBand<3>(ConstView<uint8_t>, View<uint8_t>, RowRange);
template void EdgeUpscaler_FillBand<4>(ConstView<uint8_t>, View<uint8_t>, RowRange);
template void EdgeUpscaler_RefineBand<2>(ConstView<uint8_t>, ConstView<uint8_t>, View<uint8_t>, RowRange);
template void EdgeUpscaler_RefineBand<3>(ConstView<uint8_t>, ConstView<uint8_t>, View<uint8_t>, RowRange);
template void EdgeUpscaler_RefineBand<4>(ConstView<uint8_t>, ConstView<uint8_t>, View<uint8_t>, RowRange);

}  // namespace zeph
