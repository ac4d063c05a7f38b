// How pixels travel: a pointer, a size and a pitch, owned by somebody else.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/geometry.h"

namespace zeph {

/// Interleaved 8-bit pixels, for views that count whole pixels: a chroma pair, a colour, a colour with alpha.
using Pixel2 = std::array<uint8_t, 2>;
using Pixel3 = std::array<uint8_t, 3>;
using Pixel4 = std::array<uint8_t, 4>;

template <typename T>
struct View {
  T* data = nullptr;
  int width = 0;  ///< in elements of T
  int height = 0;
  ptrdiff_t pitch = 0;  ///< in bytes

  T* row(int y) const {
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(data) + y * pitch);
  }
  T& at(int x, int y) const { return row(y)[x]; }

  Size size() const { return {width, height}; }
  bool empty() const { return !data || width <= 0 || height <= 0; }
  bool contains(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }

  /// The pixels of `rect`, which is not checked.
  View crop(const Rect& rect) const { return {row(rect.top) + rect.left, Rect_Width(rect), Rect_Height(rect), pitch}; }
  View rows(RowRange range) const { return {row(range.begin), width, range.size(), pitch}; }

  /// The same bytes as another element type, such as chroma pairs as single samples; the width follows.
  template <typename U>
  auto as() const {
    using To = std::conditional_t<std::is_const_v<T>, const U, U>;
    const auto count = static_cast<int>(width * int64_t{sizeof(T)} / int64_t{sizeof(U)});
    return View<To>{reinterpret_cast<To*>(data), count, height, pitch};
  }

  operator View<const T>() const requires(!std::is_const_v<T>) { return {data, width, height, pitch}; }
};

template <typename T>
using ConstView = View<const T>;

/// A view of rows that lie back to back.
template <typename T>
View<T> PackedView(T* data, int width, int height) {
  return {data, width, height, width * ptrdiff_t{sizeof(T)}};
}

template <typename A, typename B>
bool SameSize(const View<A>& a, const View<B>& b) {
  return a.size() == b.size();
}

template <typename T>
void View_Fill(View<T> dst, const std::type_identity_t<T>& value) {
  if (dst.empty()) return;
  for (int y = 0; y < dst.height; ++y) std::fill_n(dst.row(y), dst.width, value);
}

/// Copies `src` to the top left of `dst`, which is at least as large. They are the same pixels or do not overlap.
template <typename T>
void View_Copy(ConstView<std::type_identity_t<T>> src, View<T> dst) {
  if (src.empty() || src.data == dst.data) return;
  for (int y = 0; y < src.height; ++y) std::memcpy(dst.row(y), src.row(y), src.width * sizeof(T));
}

}  // namespace zeph
