// The pixels that a matching works on: the whole frame, or the part of it that a diagonal rotation leaves valid.
//
// Every operation of the matcher takes a region. Where a name ends in "Rows" it is the operation over row ranges,
// mostly the very same function.
#pragma once

#include <array>
#include <span>

#include "base/bands.h"
#include "base/owners.h"
#include "base/spans.h"

namespace zeph {

/// `StereoRegion{size}` is the whole frame. The lists belong to somebody else.
struct StereoRegion {
  Size size;
  RowRangeList rows;
  ColRangeList columns;  ///< the same pixels as `rows`; read only by Stereo_EnforceMinArmsRows

  bool isRanged() const { return !rows.empty(); }
  PixelSpan row(int y) const { return isRanged() ? rows[y] : PixelSpan_Make(0, size.width); }

  /// The pixels of row y among the given columns.
  PixelSpan row(int y, RowRange within) const {
    return PixelSpan_Make(std::max<int>(row(y).first, within.begin), std::min<int>(row(y).end, within.end));
  }
};

/// For each row or column of one image, the one of another image that it is taken from.
using IndexMap = std::span<const int16_t>;

/// Nearest-neighbour maps between the full and the working size.
struct StereoIndexMaps {
  Buffer<int16_t> rowsToWork;
  Buffer<int16_t> colsToWork;
  Buffer<int16_t> rowsToFull;
  Buffer<int16_t> colsToFull;
};

Result Stereo_BuildIndexMaps(MemMgr* memory, Size full, Size working, StereoIndexMaps& maps);

/// Carries row ranges to the working size through the working-to-full maps. Gaps within a row or a column are closed
/// until both lists describe one region.
void Stereo_MapRowRanges(RowRangeList srcRows, IndexMap rowMap, IndexMap colMap, std::span<PixelSpan> outCols,
                         std::span<PixelSpan> outRows);

int64_t Stereo_CountRowRangePixels(RowRangeList list);

/// Cuts the rows into boundaries.size() + 1 bands of about equal pixel count. An empty list writes nothing.
void Stereo_SplitRowRanges(RowRangeList list, std::span<uint32_t> boundaries);
inline constexpr auto& Stereo_SplitRowRangesB = Stereo_SplitRowRanges;

/// The same for selected rows; the boundaries are positions in `rowIndices`.
void Stereo_SplitRowIndexList(IndexMap rowIndices, RowRangeList list, std::span<uint32_t> boundaries);

/// Band `index` of kDefaultBands that share the region's pixels about evenly.
RowRange StereoRegion_Band(const StereoRegion& region, int index);

/// Runs body(RowRange) on each non-empty band of the region; without a pool all rows are one band.
template <typename Body>
Result Stereo_RunBands(TaskPool* pool, const StereoRegion& region, const Body& body) {
  return RunTasks(pool, pool ? kDefaultBands : 1, [&](int index) -> Result {
    const RowRange band = pool ? StereoRegion_Band(region, index) : RowRange{0, region.size.height};
    if (band.empty()) return POK;
    return CatchAsResult([&] { return body(band); });
  });
}

/// Runs body(y, PixelSpan) on every row, the empty ones too. The body cannot fail.
template <typename Body>
void Stereo_ForEachRow(TaskPool* pool, const StereoRegion& region, const Body& body) {
  Stereo_RunBands(pool, region, [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y) body(y, region.row(y));
  });
}

/// Sets the elements of a row that lie outside a span.
template <typename T>
void Stereo_FillOutside(T* row, int width, PixelSpan span, const std::type_identity_t<T>& value) {
  std::fill(row, row + (span.empty() ? width : span.first), value);
  if (!span.empty()) std::fill(row + span.end, row + width, value);
}

}  // namespace zeph
