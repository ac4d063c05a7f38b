/*
 * Relates the full size to the working size and divides regions into bands. The index maps are
 * built first; row ranges are then carried through the working-to-full maps and closed until their
 * row and column lists describe the same pixels. The bands come from pixel counts, so that narrow
 * rows of a rotated frame do not leave some tasks with little work.
 */
#include "stereo/region/region.h"

#include <algorithm>

namespace zeph {
namespace {

// Gives the map one entry for each of the `from` positions, with values in 0..to - 1 that never
// decrease. Stereo_MapRowRanges relies on that order for its binary search.
Result BuildIndexMap(MemMgr* memory, int from, int to, Buffer<int16_t>& map) {
  RETURN_IF_FAILED(map.allocate(from, memory));
  const float ratio = static_cast<float>(to) / static_cast<float>(from);
  for (int i = 0; i < from; ++i) {
    // Rounding can reach `to`, hence the cap: from 8 to 4, index 5 gives 3, and index 7 gives 4
    // before it is cut to 3.
    map[i] = static_cast<int16_t>(std::min(SaturateCast<int>(ratio * static_cast<float>(i) + 0.5f), to - 1));
  }
  return POK;
}

/// Gives each crossing line the span from the first to the last of the `lines` that reach it.
void CloseAcross(std::span<const PixelSpan> lines, std::span<PixelSpan> crossing) {
  std::ranges::fill(crossing, PixelSpan{});
  for (size_t line = 0; line < lines.size(); ++line) {
    const auto position = static_cast<int16_t>(line);
    for (int i = lines[line].first; i < lines[line].end; ++i) {
      if (crossing[i].first < 0) crossing[i].first = position;
      crossing[i].end = static_cast<int16_t>(position + 1);
    }
  }
}

template <typename PixelsOf>
void SplitEvenly(size_t count, const PixelsOf& pixelsOf, std::span<uint32_t> boundaries) {
  // Without rows there is nothing to read at position 0, and the boundaries keep their values.
  if (count == 0) return;
  int64_t total = 0;
  for (size_t i = 0; i < count; ++i) total += pixelsOf(i);
  // With 100 rows of 10 pixels and three boundaries the target is 250, and the boundaries fall at
  // 24, 48 and 72.
  const auto target =
      SaturateCast<int64_t>(static_cast<float>(total) / static_cast<float>(boundaries.size() + 1) + 0.5f);
  size_t position = 0;
  for (uint32_t& boundary : boundaries) {
    // The row that fills a band is counted again for the next one, to which it belongs.
    for (int64_t sum = pixelsOf(position); sum < target && position + 1 < count;) sum += pixelsOf(++position);
    // A row that holds the target alone gives the same boundary again, and so an empty band. The
    // last row is the highest boundary possible.
    boundary = static_cast<uint32_t>(position);
  }
}

}  // namespace

Result Stereo_BuildIndexMaps(MemMgr* memory, Size full, Size working, StereoIndexMaps& maps) {
  RETURN_IF_FAILED(BuildIndexMap(memory, full.height, working.height, maps.rowsToWork));
  RETURN_IF_FAILED(BuildIndexMap(memory, full.width, working.width, maps.colsToWork));
  RETURN_IF_FAILED(BuildIndexMap(memory, working.height, full.height, maps.rowsToFull));
  return BuildIndexMap(memory, working.width, full.width, maps.colsToFull);
}

void Stereo_MapRowRanges(RowRangeList srcRows, IndexMap rowMap, IndexMap colMap, std::span<PixelSpan> outCols,
                         std::span<PixelSpan> outRows) {
  // The first working column whose full column is at or after the given one. Applied to both ends,
  // it keeps the columns that sample inside the span: with a map of 0, 2, 4, 6, the span 3 to 7
  // becomes 2 to 4, ends excluded.
  const auto firstAtOrAfter = [&](int column) {
    return static_cast<int>(std::ranges::lower_bound(colMap, column) - colMap.begin());
  };
  for (size_t y = 0; y < outRows.size(); ++y) {
    const PixelSpan source = srcRows[rowMap[y]];
    outRows[y] = PixelSpan_Make(firstAtOrAfter(source.first), firstAtOrAfter(source.end));
  }
  // A closing only adds pixels, so equal counts mean equal regions.
  do {
    // Closing in one direction can open gaps in the other, so the two alternate. The pixel count
    // can only grow and is bounded by the frame, which ends the loop.
    CloseAcross(outRows, outCols);
    if (Stereo_CountRowRangePixels(outRows) == Stereo_CountRowRangePixels(outCols)) break;
    CloseAcross(outCols, outRows);
  } while (Stereo_CountRowRangePixels(outRows) != Stereo_CountRowRangePixels(outCols));
}

int64_t Stereo_CountRowRangePixels(RowRangeList list) {
  int64_t count = 0;
  for (const PixelSpan span : list) count += span.size();
  return count;
}

void Stereo_SplitRowRanges(RowRangeList list, std::span<uint32_t> boundaries) {
  SplitEvenly(
      list.size(), [&](size_t y) { return list[y].size(); }, boundaries);
}

void Stereo_SplitRowIndexList(IndexMap rowIndices, RowRangeList list, std::span<uint32_t> boundaries) {
  SplitEvenly(
      rowIndices.size(), [&](size_t i) { return list[rowIndices[i]].size(); }, boundaries);
}

RowRange StereoRegion_Band(const StereoRegion& region, int index) {
  const int height = region.size.height;
  // Neighbouring bands compute their common edge by the same formula, so no row is lost or taken
  // twice.
  if (!region.isRanged()) return {height * index / kDefaultBands, height * (index + 1) / kDefaultBands};
  std::array<uint32_t, kDefaultBands + 1> edges{};
  // Only the inner edges are split; the first stays 0 and the last is set to the height, so the
  // bands cover all rows.
  Stereo_SplitRowRanges(region.rows, std::span(edges).subspan(1, kDefaultBands - 1));
  edges.back() = height;
  return {static_cast<int>(edges[index]), static_cast<int>(edges[index + 1])};
}

}  // namespace zeph
