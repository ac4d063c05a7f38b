// Integral images: entry (x + 1, y + 1) is the sum of the pixels up to (x, y), modulo 2^32; row 0 and column 0 are 0.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

/// Unlike a Rect's, its right and bottom are inclusive.
struct ImgRegion {
  int32_t left, top, right, bottom;
};

/// The part of an image that a region covers; without a region, all of it.
inline Rect ImgRegion_Clip(const ImgRegion* region, Size size) {
  if (!region) return Rect_Clip({0, 0, size.width, size.height}, size);
  return Rect_Clip({region->left, region->top, std::min(region->right, size.width - 1) + 1,
                    std::min(region->bottom, size.height - 1) + 1},
                   size);
}

/// Sums pixelAt(x, y) over `area`, and clears all other entries.
template <typename PixelAt>
void Integral_Build(View<uint32_t> integral, const Rect& area, const PixelAt& pixelAt) {
  View_Fill(integral, 0);
  for (int y = area.top; y < area.bottom; ++y) {
    uint32_t rowSum = 0;
    for (int x = area.left; x < area.right; ++x) {
      rowSum += pixelAt(x, y);
      integral.at(x + 1, y + 1) = integral.at(x + 1, y) + rowSum;
    }
  }
}

/// Of the pixels in `region`, or of all without one. PRIM_ERR_NULL; PRIM_ERR_IMAGE unless `integral` is one larger than
/// `src` each way.
inline int32_t ImgInt_IntegralRect(ConstView<uint8_t> src, View<uint32_t> integral, const ImgRegion* region) {
  if (!src.data || !integral.data) return PRIM_ERR_NULL;
  if (Size{integral.width - 1, integral.height - 1} != src.size()) return PRIM_ERR_IMAGE;
  Integral_Build(integral, ImgRegion_Clip(region, src.size()), [&](int x, int y) { return src.at(x, y); });
  return PRIM_OK;
}

inline int32_t ImgInt_Integral(ConstView<uint8_t> src, View<uint32_t> integral) {
  return ImgInt_IntegralRect(src, integral, nullptr);
}

}  // namespace zeph
