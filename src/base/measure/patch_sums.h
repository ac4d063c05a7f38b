// The sums of one Lucas-Kanade step over a patch, modulo 2^32. PRIM_ERR_NULL for a null plane.
#pragma once

#include "base/result.h"
#include "base/view.h"

namespace zeph {

struct PatchMatch {
  ConstView<uint8_t> patch;                     ///< the template
  ConstView<std::array<int32_t, 2>> gradients;  ///< its gx and gy
  ConstView<uint8_t> image;                     ///< from the patch's whole-pixel position on; one pixel larger each way
  int leftWeight;                               ///< 0..256
  int upperWeight;
};

struct PatchSums {
  uint32_t bx, by;  ///< the Q8 difference of template and image, times gx and times gy
  uint32_t gxx, gxy, gyy;
};

/// Only bx and by; the rest is 0.
int32_t ImgTrack_MismatchSums(const PatchMatch& match, PatchSums& sums);
int32_t ImgTrack_SystemSums(const PatchMatch& match, PatchSums& sums);

}  // namespace zeph
