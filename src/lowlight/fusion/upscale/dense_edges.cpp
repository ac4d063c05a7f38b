/*
 * Builds a map of edge pixels in two passes over bands of rows. The first flags strong Laplacians;
 * the second keeps a flag only where the surrounding 5 x 5 window holds enough of them. The second
 * pass reads flags two rows beyond its band, so the neighbouring bands must have been flagged
 * before it runs.
 */
#include "lowlight/fusion/upscale/dense_edges.h"

#include <cstdlib>

#include "base/numeric.h"
#include "base/owners.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kStrongLaplacian = 21;
constexpr int kRadius = 2;
constexpr int kDenseFlags = 6;  ///< of the 25 in a window
constexpr int kColumnGroup = 8;

ZEPH_VECTORISED void FlagRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* __restrict flags,
                             int width) {
  for (int x = 1; x < width - 1; ++x) {
    const auto laplacian = static_cast<int16_t>(above[x] + row[x - 1] + row[x + 1] + below[x] - 4 * row[x]);
    // In a flat area of 100, a pixel of 94 gives 400 - 376 = 24 and is flagged, while 95 gives 20
    // and is not.
    flags[x] = std::abs(laplacian) >= kStrongLaplacian;
  }
}

bool IsMarkedRow(int y, int height) {
  if (y < kRadius || y >= height - kRadius) return false;
  // Tested before the seams, so the middle rows are kept even where a seam falls on them.
  if (y == height / 2 - 1 || y == height / 2) return true;
  // Rounded down to an even height: 1080 rows give 135, then 134, so rows 133 and 134 are the
  // first seam.
  const int bandHeight = height / kUpscaleBands & ~1;
  for (int band = 1; band < kUpscaleBands; ++band) {
    if (y == band * bandHeight - 1 || y == band * bandHeight) return false;
  }
  return true;
}

/// `window` is the five rows of flags around the row.
ZEPH_VECTORISED void MarkRow(ConstView<uint8_t> window, uint8_t* __restrict sums, uint8_t* __restrict dense) {
  for (int x = 0; x < window.width; ++x) {
    sums[x] = window.at(x, 0) + window.at(x, 1) + window.at(x, 2) + window.at(x, 3) + window.at(x, 4);
  }
  // Only whole groups of eight columns are marked: at width 106 the end is 2 + 96 = 98, leaving
  // columns 98 to 105 at 0.
  const int end = kRadius + (window.width - 2 * kRadius) / kColumnGroup * kColumnGroup;
  for (int x = kRadius; x < end; ++x) {
    const uint8_t count = sums[x - 2] + sums[x - 1] + sums[x] + sums[x + 1] + sums[x + 2];
    // The count includes the pixel itself, so a flagged pixel needs five flagged neighbours.
    dense[x] = window.at(x, kRadius) & (count >= kDenseFlags);
  }
}

}  // namespace

void EdgeUpscaler_FlagBand(ConstView<uint8_t> luma, View<uint8_t> flags, RowRange rows) {
  // FlagRow skips the outer columns and the loop skips the outer rows, so they depend on this fill
  // for their 0.
  View_Fill(flags.rows(rows), 0);
  for (int y = std::max(rows.begin, 1); y < std::min(rows.end, luma.height - 1); ++y) {
    FlagRow(luma.row(y - 1), luma.row(y), luma.row(y + 1), flags.row(y), luma.width);
  }
}

Result EdgeUpscaler_MarkBand(ConstView<uint8_t> flags, View<uint8_t> dense, RowRange rows) {
  Buffer<uint8_t> sums;
  RETURN_IF_FAILED(sums.allocate(flags.width));
  View_Fill(dense.rows(rows), 0);
  for (int y = rows.begin; y < rows.end; ++y) {
    // IsMarkedRow also rejects the two outermost rows at top and bottom, which keeps the five-row
    // window inside the plane.
    if (IsMarkedRow(y, flags.height)) MarkRow(flags.rows({y - kRadius, y + kRadius + 1}), sums.data(), dense.row(y));
  }
  return POK;
}

}  // namespace zeph
