/*
 * Matches two images by sums of absolute differences over square windows, which are updated as the
 * window slides, not summed anew. Each band keeps one set of sums per column: a row enters at the
 * bottom, the middle row is matched, and a row leaves at the top. Along a row, whole columns enter
 * and leave in the same way, with a texture sum carried as one extra entry. The left-right check
 * follows the selection of the same row, because it reads the best costs and disparities just
 * written.
 */
#include "stereo/block/window_match.h"

#include "base/vectorised.h"
#include "stereo/block/winner.h"

namespace zeph {
namespace {

// The cheapest left pixel found so far for one column of the right view.
struct RightViewMatch {
  uint16_t cost;
  int16_t disparity;
};

/// What one band keeps from row to row.
struct BandState {
  Result allocate(int width, int count, MemMgr* memory) {
    // Zeroed because rows are only ever added to or taken from these sums.
    RETURN_IF_FAILED(columnSums.allocateZeroed({count + 1, width}, memory));
    RETURN_IF_FAILED(bestCosts.allocate(width, memory));
    return rightView.allocate(width, memory);
  }

  Plane<uint16_t> columnSums;  // a row for each column: the window's sum for each disparity, then its texture
  Buffer<uint16_t> bestCosts;
  Buffer<RightViewMatch> rightView;
};

/// Adds a row to the column sums (`sign` 1) or takes it out again (-1).
ZEPH_VECTORISED void AccumulateRow(const uint8_t* left, const uint8_t* right, PixelSpan span,
                                   const BlockMatchParam& param, int sign, View<uint16_t> columnSums) {
  const int count = param.range.numDisparities;
  for (int x = span.first; x < span.end; ++x) {
    uint16_t* __restrict sums = columnSums.row(x);
    // Index 0 belongs to the greatest disparity and later indices to smaller ones: at x = 100 with
    // a maximum of 63 the first candidate is column 37. The span must start far enough right for
    // that column to exist.
    const uint8_t value = left[x], *candidates = right + x - param.range.maxDisparity();
    // Taking a row out repeats the same terms with the other sign, which restores the 16-bit sums
    // exactly, even after a wrap.
    for (int i = 0; i < count; ++i) sums[i] += sign * (std::max(value, candidates[i]) - std::min(value, candidates[i]));
    sums[count] += sign * std::abs(value - param.cap);
  }
}

bool IsTrusted(const BlockWinner<uint16_t>& winner, int texture, const BlockMatchParam& param) {
  // A best sum of 1000 with a ratio of 15 gives 1150, and the rival has to be above it. A ratio
  // below 1 turns this test off.
  const auto rivalLimit = static_cast<uint16_t>(winner.best + winner.best * param.uniquenessRatio / 100);
  return texture >= param.textureThreshold && (param.uniquenessRatio < 1 || winner.rival > rivalLimit);
}

ZEPH_VECTORISED void Stereo_SelectBlockSpan(const BandState& band, int y, PixelSpan span, const BlockMatchParam& param,
                                            const StereoWorkingMaps& maps) {
  const int count = param.range.numDisparities, radius = param.window / 2, width = band.columnSums.height;
  // Division by the window's area in fixed point with 22 fractional bits. A window of 9 gives
  // 51781, and a texture sum of 8100 comes out as 100 after the rounded shift below.
  const uint32_t reciprocal = (1u << 22) / (param.window * param.window);
  const int16_t invalid = Disparity_Marker(param.range.minDisparity, DisparityMarker::kNoCandidate);
  std::array<uint16_t, kMaxDisparities + 1> sums{};
  const auto slide = [&](int column, int sign) {
    // Windows that reach past the image simply have fewer columns, but their texture is still
    // divided by the full area.
    if (column < 0 || column >= width) return;
    const uint16_t* columnSums = band.columnSums.row(column);
    for (int i = 0; i <= count; ++i) sums[i] += sign * columnSums[i];
  };

  // Loads all but the last column of the first window: with a radius of 4 and a span from 64 these
  // are 60 to 67, and the loop adds 68 before it matches.
  for (int column = span.first - radius; column < span.first + radius; ++column) slide(column, 1);
  for (int x = span.first; x < span.end; ++x) {
    slide(x + radius, 1);
    const BlockWinner<uint16_t> winner = Block_FindWinner(sums.data(), param.range);
    const bool trusted = IsTrusted(winner, sums[count], param);
    const bool windowIsWholeRow = x <= radius && x + radius >= width;  // there the raw map is tested too
    // A rejected winner is replaced in `checked`, while `winner` normally keeps the raw disparity.
    maps.checked.at(x, y) = trusted ? winner.disparity : invalid;
    maps.winner.at(x, y) = trusted || !windowIsWholeRow ? winner.disparity : invalid;
    maps.uniqueness.at(x, y) = trusted ? kFullConfidence : 0;
    maps.texture.at(x, y) = (sums[count] * reciprocal + (1u << 21)) >> 22;
    band.bestCosts[x] = winner.best;
    slide(x - radius, -1);
  }
}

/// The right view's columns are counted from the least disparity of the range, not from 0.
void Stereo_CheckBlockSpanLeftRight(const BandState& band, const int16_t* disparities, PixelSpan span,
                                    const BlockMatchParam& param, uint16_t* confidences) {
  const int lowest = Disparity_ToQ4(param.range.minDisparity);
  const int16_t invalid = Disparity_Marker(param.range.minDisparity, DisparityMarker::kNoCandidate);
  // A negative column becomes a huge unsigned number, so one comparison covers both ends.
  const auto isColumn = [&](int column) { return static_cast<size_t>(column) < band.rightView.size(); };
  std::ranges::fill(band.rightView, RightViewMatch{UINT16_MAX, invalid});
  for (int x = span.first; x < span.end; ++x) {
    // Disparities are in sixteenths, and adding 8 rounds to the nearest column: a distance of 40,
    // or 2.5 pixels, gives 3. On equal cost the pixel further left keeps the column.
    const int partner = x - ((disparities[x] - lowest + 8) >> 4);
    if (disparities[x] < lowest || !isColumn(partner) || band.bestCosts[x] >= band.rightView[partner].cost) continue;
    band.rightView[partner] = {band.bestCosts[x], disparities[x]};
  }

  // A second loop, because a cheaper pixel further right may still take over a column during the
  // first.
  for (int x = span.first; x < span.end; ++x) {
    const auto disagrees = [&](int partner) {
      // A column outside the row, or one that no pixel has claimed, does not count as
      // disagreement.
      return isColumn(partner) && band.rightView[partner].disparity > invalid &&
             std::abs(band.rightView[partner].disparity - disparities[x]) > param.lrTolerance;
    };
    const int shift = disparities[x] - lowest;
    // The two columns on either side of a fractional disparity must both disagree: a shift of 40
    // tests x - 2 and x - 3, a shift of 32 tests x - 2 twice. The confidence is halved and the
    // disparity stays.
    if (shift >= 0 && disagrees(x - (shift >> 4)) && disagrees(x - ((shift + 15) >> 4))) confidences[x] /= 2;
  }
}

void ClearOutside(int y, PixelSpan span, int minDisparity, const StereoWorkingMaps& maps) {
  const int width = maps.checked.width;
  for (const auto* map : {&maps.winner, &maps.checked}) {
    Stereo_FillOutside(map->row(y), width, span, Disparity_Marker(minDisparity, DisparityMarker::kOutside));
  }
  Stereo_FillOutside(maps.uniqueness.row(y), width, span, 0);
  Stereo_FillOutside(maps.texture.row(y), width, span, 0);
}

}  // namespace

Result Stereo_BlockMatchB(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<uint8_t> left,
                          ConstView<uint8_t> right, const BlockMatchParam& param, const StereoWorkingMaps& maps) {
  const int radius = param.window / 2;
  return Stereo_RunBands(pool, region, [&](RowRange rows) -> Result {
    BandState band;
    RETURN_IF_FAILED(band.allocate(left.width, param.range.numDisparities, memory));
    const auto slide = [&](int y, int sign) {
      // The same test and span apply when a row enters and when it leaves, so nothing is taken out
      // that was not added.
      if (y >= 0 && y < left.height)
        AccumulateRow(left.row(y), right.row(y), region.row(y), param, sign, band.columnSums);
    };
    // Each band loads the rows above its start itself and so does not depend on its neighbours.
    // With a start of 100 and a radius of 4 these are rows 96 to 103, and the loop then adds 104.
    for (int y = rows.begin - radius; y < rows.begin + radius; ++y) slide(y, 1);
    for (int y = rows.begin; y < rows.end; ++y) {
      slide(y + radius, 1);
      ClearOutside(y, region.row(y), param.range.minDisparity, maps);
      Stereo_SelectBlockSpan(band, y, region.row(y), param, maps);
      Stereo_CheckBlockSpanLeftRight(band, maps.checked.row(y), region.row(y), param, maps.uniqueness.row(y));
      // Taken out only after the row has been matched, so that the next row's window again has its
      // full height.
      slide(y - radius, -1);
    }
    return POK;
  });
}

}  // namespace zeph
