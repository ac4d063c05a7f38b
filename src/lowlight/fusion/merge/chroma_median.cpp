/*
 * Filters interleaved chroma with cross-shaped medians, using only byte minima and maxima, so that
 * the row loops have no branches on pixel values. The centre row is first copied into the row
 * buffer with mirrored pairs at its ends; rows above and below are read in place, since only
 * column x is needed from them. Samples of one channel lie two bytes apart.
 */
#include "lowlight/fusion/merge/chroma_median.h"

#include "base/border.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
uint8_t Max(uint8_t a, uint8_t b) { return a < b ? b : a; }
uint8_t Median(uint8_t a, uint8_t b, uint8_t c) { return Max(Min(a, b), Min(Max(a, b), c)); }

struct SortedTriple {
  SortedTriple(uint8_t a, uint8_t b, uint8_t c)
      : low(Min(Min(a, b), c)), middle(Median(a, b, c)), high(Max(Max(a, b), c)) {}
  uint8_t low, middle, high;
};

/// A copy of row `y` with two mirrored pairs at both ends.
const uint8_t* PadRow(ConstView<uint8_t> src, int y, uint16_t* rowBuffer) {
  uint8_t* row = reinterpret_cast<uint8_t*>(rowBuffer) + 4;
  std::copy_n(src.row(y), src.width, row);
  const int pairs = src.width / 2;
  // With the mirror, pair -1 takes pair 1 and pair -2 takes pair 2, so three pairs must exist. The
  // edge pair itself is not repeated.
  for (int pair : {-2, -1, pairs, pairs + 1}) std::copy_n(row + 2 * Border_Reflect101(pair, pairs), 2, row + 2 * pair);
  return row;
}

ZEPH_VECTORISED void Cross3Row(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* __restrict out,
                               int width) {
  for (int x = 0; x < width; ++x) {
    // The lowest and highest of the first four samples cannot be the median of five, so three
    // candidates remain. With above 10, row 50, sides 20 and 30, and below 40, this is Median(40,
    // 20, 30) = 30.
    out[x] = Median(below[x], Max(Min(above[x], row[x]), Min(row[x - 2], row[x + 2])),
                    Min(Max(above[x], row[x]), Max(row[x - 2], row[x + 2])));
  }
}

ZEPH_VECTORISED void Cross5Row(const uint8_t* row, std::array<const uint8_t*, 4> arm, uint8_t* __restrict out,
                               int width) {
  for (int x = 0; x < width; ++x) {
    const SortedTriple a(row[x - 4], row[x - 2], row[x]), b(row[x + 2], row[x + 4], arm[0][x]);
    const SortedTriple c(arm[1][x], arm[2][x], arm[3][x]);
    // The median of nine is the median of the largest low, the middle of the middles and the
    // smallest high.
    out[x] =
        Median(Max(Max(a.low, b.low), c.low), Median(a.middle, b.middle, c.middle), Min(Min(a.high, b.high), c.high));
  }
}

}  // namespace

void Fusion_MedianCross3UV(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer) {
  const auto row = [&](int y) { return src.row(Border_Reflect101(y, src.height)); };
  for (int y = 0; y < src.height; ++y)
    Cross3Row(row(y - 1), PadRow(src, y, rowBuffer), row(y + 1), dst.row(y), src.width);
}

void Fusion_MedianCross5UV(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer) {
  // In row 0 both upper arms fall on row 0, so the centre sample counts three times.
  const auto row = [&](int y) { return src.row(Border_Replicate(y, src.height)); };
  for (int y = 0; y < src.height; ++y) {
    Cross5Row(PadRow(src, y, rowBuffer), {row(y - 2), row(y - 1), row(y + 1), row(y + 2)}, dst.row(y), src.width);
  }
}

}  // namespace zeph
