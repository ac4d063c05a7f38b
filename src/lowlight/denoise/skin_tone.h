// Finding the skin-coloured areas of a packed 4:2:2 image, which are denoised less so that they keep their texture.
#pragma once

#include "base/owners.h"
#include "engine/image/plane_ops.h"
#include "zephlens.h"

namespace zeph {

/// Resizes with pixel centres at halves: luma bilinearly, chroma as the mean of the nearest samples of each output
/// pair. PERR_UNSUPPORTED unless `src` is YUYV or YUYV_ALT; PERR_INVALID_ARG for an odd width on either side. After
/// PERR_NO_MEMORY nothing has been written.
Result LowLight_ResizePackedToBGR24(MemMgr* memory, const PlaneImage& src, View<Pixel3> dst);

/// Hue is 0..179. `hsv` may be `bgr`.
inline void LowLight_BGR24ToHSV(ConstView<Pixel3> bgr, View<Pixel3> hsv) { ImgPlane_BGRToHSV(nullptr, bgr, hsv); }

struct SkinToneMap {
  int scale = 1;          ///< image pixels per map pixel
  Plane<uint8_t> levels;  ///< from 0, away from skin, to 3
};

/// The map is about 640 pixels long at most. Codes as for LowLight_ResizePackedToBGR24.
Result LowLight_BuildSkinToneMap(MemMgr* memory, const PlaneImage& image, SkinToneMap& map);

}  // namespace zeph
