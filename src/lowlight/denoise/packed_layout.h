#pragma once

#include "zephlens.h"

namespace zeph {

/// Where the first luma sample, U and V lie within the four bytes of a packed pixel pair.
struct LowLightPackedLayout {
  int luma;
  int u;
  int v;
};

constexpr LowLightPackedLayout LowLight_PackedLayout(uint32_t format) {
  return format == PIXEL_YUYV ? LowLightPackedLayout{0, 1, 3} : LowLightPackedLayout{1, 0, 2};
}

}  // namespace zeph
