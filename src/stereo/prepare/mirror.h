// Borders that mirror without repeating the edge (dcb|abcd), folded as often as needed.
#pragma once

#include "base/border.h"
#include "base/view.h"

namespace zeph {

/// Fills `before` elements in front of each row of `valid` and `after` elements behind it.
template <typename T>
void Stereo_MirrorRowEnds(View<T> valid, int before, int after) {
  for (int y = 0; y < valid.height; ++y) {
    T* row = valid.row(y);
    for (int x = -before; x < 0; ++x) row[x] = row[Border_Reflect101(x, valid.width)];
    for (int x = valid.width; x < valid.width + after; ++x) row[x] = row[Border_Reflect101(x, valid.width)];
  }
}
inline constexpr auto& Stereo_MirrorRowEndsU8 = Stereo_MirrorRowEnds<uint8_t>;
inline constexpr auto& Stereo_MirrorRowEndsU32 = Stereo_MirrorRowEnds<uint32_t>;

/// Copies `src` into the larger `dst` at `origin`, and fills the rest of `dst`. Returns the copy within `dst`.
inline View<uint8_t> Stereo_PadMirrorBorder(ConstView<uint8_t> src, View<uint8_t> dst, Point origin) {
  const View<uint8_t> columns = dst.crop({origin.x, 0, origin.x + src.width, dst.height});
  for (int y = 0; y < dst.height; ++y) {
    std::copy_n(src.row(Border_Reflect101(y - origin.y, src.height)), src.width, columns.row(y));
  }
  Stereo_MirrorRowEnds(columns, origin.x, dst.width - origin.x - src.width);
  return columns.rows({origin.y, origin.y + src.height});
}

}  // namespace zeph
