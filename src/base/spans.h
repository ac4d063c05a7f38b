// A region of an image as one run of pixels per row, or per column.
#pragma once

#include <cstdint>
#include <span>

namespace zeph {

/// The pixels from `first` up to, but not including, `end`. A row or column without pixels is {-1, -1}.
struct PixelSpan {
  int16_t first = -1;
  int16_t end = -1;

  constexpr int size() const { return end - first; }
  constexpr bool empty() const { return end <= first; }
  constexpr bool contains(int position) const { return position >= first && position < end; }
  bool operator==(const PixelSpan&) const = default;
};

/// The span from `first` to `end`, or the empty one.
constexpr PixelSpan PixelSpan_Make(int first, int end) {
  return first < end ? PixelSpan{static_cast<int16_t>(first), static_cast<int16_t>(end)} : PixelSpan{};
}

/// For each row, its columns.
using RowRangeList = std::span<const PixelSpan>;

/// For each column, its rows.
using ColRangeList = std::span<const PixelSpan>;

}  // namespace zeph
