/*
 * Filters a periodic plane down and then across, one destination row at a time, without rounding
 * between the passes. The first pass turns two source rows into 32-bit sums in Q9; the second
 * combines neighbouring sums into Q18 and shifts them down to bytes. The sums sit in one scratch
 * row with a spare column at either end for the wrap, and a constant row stands in for rows below
 * the source.
 */
#include "engine/image/filters/two_tap.h"

#include "base/border.h"
#include "base/numeric.h"
#include "base/owners.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kTapBits = 9;

/// The weights of a sample and of its neighbour on `side`.
struct Phase {
  int16_t own;
  int16_t neighbour;
  int side;
};

// Each pair of weights adds up to 512, so a flat area keeps its value. The early pair extrapolates
// away from the left or upper neighbour, by 93 / 512 = 0.18.
constexpr Phase kEarlyPhase{605, -93, -1};
constexpr Phase kLatePhase{162, 350, 1};

ZEPH_VECTORISED void FilterDown(Phase phase, const uint8_t* own, const uint8_t* neighbour, int32_t* __restrict out,
                                int width) {
  for (int x = 0; x < width; ++x) out[x] = phase.own * own[x] + phase.neighbour * neighbour[x];
}

uint8_t SampleAcross(Phase phase, const int32_t* at) {
  // The negative weight can take a sum out of the byte range, hence the saturation: own 0 beside
  // 255 gives -93 * 255 in the first pass.
  return SaturateCast<uint8_t>((phase.own * at[0] + phase.neighbour * at[phase.side]) >> (2 * kTapBits));
}

template <int kScale>
ZEPH_VECTORISED void FilterAcross(const int32_t* __restrict row, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    out[kScale * x] = SampleAcross(kEarlyPhase, row + x);
    if constexpr (kScale == 2) out[2 * x + 1] = SampleAcross(kLatePhase, row + x);
  }
}

template <int kScale>
Result FilterRows(ConstView<uint8_t> src, View<uint8_t> dst, uint8_t level, RowRange rows) {
  const Size period{dst.width / kScale, dst.height / kScale};
  if (rows.empty() || period.width <= 0) return POK;
  const int sourceColumns = std::min(src.width, period.width);
  Buffer<uint8_t> levelRow;
  Buffer<int32_t> padded;
  RETURN_IF_FAILED(levelRow.allocate(period.width));
  RETURN_IF_FAILED(padded.allocate(period.width + 2));
  std::ranges::fill(levelRow, level);
  // Columns from `sourceColumns` to the period are not filtered down and keep this value, which is
  // what the first pass would give for a flat `level`.
  std::ranges::fill(padded, level << kTapBits);
  int32_t* row = padded.data() + 1;
  const auto sourceRow = [&](int y) { return y < src.height ? src.row(y) : levelRow.data(); };

  for (int y = rows.begin; y < rows.end; ++y) {
    const Phase phase = y % kScale == 0 ? kEarlyPhase : kLatePhase;
    FilterDown(phase, sourceRow(y / kScale), sourceRow(Border_Wrap(y / kScale + phase.side, period.height)), row,
               sourceColumns);
    // The wrapped columns copy this row's sums, so they are set between the two passes.
    row[-1] = row[period.width - 1];
    row[period.width] = row[0];
    FilterAcross<kScale>(row, dst.row(y), period.width);
  }
  return POK;
}

}  // namespace

Result TwoTapFilter_Q9(ConstView<uint8_t> src, View<uint8_t> dst, uint8_t level, RowRange rows) {
  return FilterRows<1>(src, dst, level, rows);
}

Result TwoTapFilter_Q9Dual(ConstView<uint8_t> src, View<uint8_t> dst, uint8_t level, RowRange rows) {
  return FilterRows<2>(src, dst, level, rows);
}

}  // namespace zeph
