// Filling connected regions of equal value.
#pragma once

#include <cstring>

#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// The bounds are inclusive.
struct FloodFillStats {
  int32_t area = 0;
  int32_t xmin = 0;
  int32_t ymin = 0;
  int32_t xmax = 0;
  int32_t ymax = 0;
};

/// Gives `newValue` to the pixels that have the seed's value and are connected to it: also across corners when
/// `connectivity` is exactly 8. `stats` may be null. PERR_INVALID_ARG, with nothing written, for a seed that is outside
/// or already has the new value; PERR_NO_MEMORY when a very ragged region needs the heap and gets none.
Result ImgPlane_FloodFillU8(View<uint8_t> plane, Point seed, uint8_t newValue, FloodFillStats* stats, int connectivity);

/// Scans `seeds` in raster order and fills the region of each pixel that still holds `value` with `mark`, also beyond
/// `seeds`. judge(const FloodFillStats&, Point seed) then returns the value that the region is to have: `mark` keeps
/// it, any other (but not `value`) is filled in from the seed, and so also reaches older pixels of `mark` that touch
/// it.
template <typename Judge>
Result ImgPlane_ForEachRegion(View<uint8_t> mask, const Rect& seeds, uint8_t value, uint8_t mark, int connectivity,
                              Judge&& judge) {
  const Rect area = Rect_Clip(seeds, mask.size());
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* row = mask.row(y);
    for (int x = area.left; x < area.right; ++x) {
      const void* found = std::memchr(row + x, value, area.right - x);
      if (!found) break;
      x = static_cast<int>(static_cast<const uint8_t*>(found) - row);
      FloodFillStats region;
      RETURN_IF_FAILED(ImgPlane_FloodFillU8(mask, {x, y}, mark, &region, connectivity));
      const auto verdict = static_cast<uint8_t>(judge(region, Point{x, y}));
      if (verdict != mark) RETURN_IF_FAILED(ImgPlane_FloodFillU8(mask, {x, y}, verdict, nullptr, connectivity));
    }
  }
  return POK;
}

/// With seeds anywhere in the mask.
template <typename Judge>
Result ImgPlane_ForEachRegion(View<uint8_t> mask, uint8_t value, uint8_t mark, int connectivity, Judge&& judge) {
  return ImgPlane_ForEachRegion(mask, Rect{0, 0, mask.width, mask.height}, value, mark, connectivity, judge);
}

}  // namespace zeph
