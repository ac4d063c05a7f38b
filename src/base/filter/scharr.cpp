/*
 * Computes horizontal and vertical derivatives for a span of one image row. The entry point picks
 * the row and its two neighbours, mirroring row indices at the top and bottom. Columns with a
 * neighbour on both sides go through a block loop, while the first and last image columns are done
 * singly with mirrored column indices. Both paths use the same kernel, so they differ only in
 * which columns they read.
 */
#include "base/filter/scharr.h"

#include "base/border.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

struct ThreeRows {
  const uint8_t* above;
  const uint8_t* middle;
  const uint8_t* below;

  // The weights sum to 16, so a gradient stays within 16 * 255 = 4080 either way and fits int16_t.
  int smoothed(int x) const { return 3 * (above[x] + below[x]) + 10 * middle[x]; }
  int difference(int x) const { return below[x] - above[x]; }

  ScharrGradient gradient(int left, int x, int right) const {
    return {static_cast<int16_t>(smoothed(right) - smoothed(left)),
            static_cast<int16_t>(3 * (difference(left) + difference(right)) + 10 * difference(x))};
  }
};

ZEPH_VECTORISED void InteriorGradients(ThreeRows rows, int first, int count, ScharrGradient* __restrict out) {
  const auto run = [&](int start, int length) {
    const ThreeRows from{rows.above + first + start, rows.middle + first + start, rows.below + first + start};
    for (int x = 0; x < length; ++x) out[start + x] = from.gradient(x - 1, x, x + 1);
  };
  // Most calls are for a tracking window, where a scalar tail would dominate: the last block overlaps instead.
  constexpr int kBlock = 16;
  if (count < kBlock) return run(0, count);
  // With a count of 20 the blocks start at 0 and 4. Outputs 4 to 15 are written twice with equal
  // values, which holds only while `out` does not overlap the source rows.
  for (int start = 0; start < count; start += kBlock) run(std::min(start, count - kBlock), kBlock);
}

}  // namespace

void ImgPlane_ScharrRow(ConstView<uint8_t> src, int y, RowRange columns, ScharrGradient* out) {
  if (columns.empty()) return;
  const ThreeRows rows{src.row(Border_Reflect101(y - 1, src.height)), src.row(y),
                       src.row(Border_Reflect101(y + 1, src.height))};
  const auto edgeGradient = [&](int x) {
    return rows.gradient(Border_Reflect101(x - 1, src.width), x, Border_Reflect101(x + 1, src.width));
  };
  // Leaves out column 0 and the last column, whose outer neighbour would lie outside the row.
  const RowRange interior{std::max(columns.begin, 1), std::min(columns.end, src.width - 1)};
  if (!interior.empty()) InteriorGradients(rows, interior.begin, interior.size(), &out[interior.begin - columns.begin]);
  if (columns.begin == 0) out[0] = edgeGradient(0);
  if (columns.end == src.width) out[columns.size() - 1] = edgeGradient(src.width - 1);
}

}  // namespace zeph
