// Points, rectangles, sizes and row ranges in pixels, and the few operations on them that every layer shares.
#pragma once

#include <algorithm>

#include "zephlens.h"

namespace zeph {

using Point = ZephPoint;

/// Right and bottom are exclusive.
using Rect = ZephRect;

struct Size {
  int width = 0;
  int height = 0;

  bool operator==(const Size&) const = default;
};

/// The rows (or columns) from `begin` up to, but not including, `end`.
struct RowRange {
  int begin = 0;
  int end = 0;

  constexpr int size() const { return end - begin; }
  constexpr bool empty() const { return end <= begin; }
  bool operator==(const RowRange&) const = default;
};

constexpr int Rect_Width(const Rect& rect) { return rect.right - rect.left; }
constexpr int Rect_Height(const Rect& rect) { return rect.bottom - rect.top; }
constexpr bool Rect_IsEmpty(const Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

/// The common part; all zero when there is none.
constexpr Rect Rect_Intersect(const Rect& a, const Rect& b) {
  const Rect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  return Rect_IsEmpty(common) ? Rect{} : common;
}

/// The part that lies within an image; all zero when there is none.
constexpr Rect Rect_Clip(const Rect& rect, Size size) { return Rect_Intersect(rect, {0, 0, size.width, size.height}); }

/// Whether the rectangle is not inverted and lies within an image. It may be empty.
constexpr bool Rect_IsInside(const Rect& rect, Size size) {
  return 0 <= rect.left && rect.left <= rect.right && rect.right <= size.width && 0 <= rect.top &&
         rect.top <= rect.bottom && rect.bottom <= size.height;
}

}  // namespace zeph

constexpr bool operator==(const ZephPoint& a, const ZephPoint& b) { return a.x == b.x && a.y == b.y; }

constexpr bool operator==(const ZephRect& a, const ZephRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
