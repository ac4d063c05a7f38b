/*
 * Compares a template with an image patch at a sub-pixel position and accumulates the products
 * with the template's gradients. One loop serves both entry points, and a compile-time flag adds
 * the matrix sums, which depend on the gradients alone.
 */
#include "base/measure/patch_sums.h"

namespace zeph {
namespace {

template <bool WithMatrix>
int32_t Accumulate(const PatchMatch& match, PatchSums& sums) {
  if (!match.patch.data || !match.gradients.data || !match.image.data) return PRIM_ERR_NULL;
  sums = {};
  for (int y = 0; y < match.patch.height; ++y) {
    const auto column = [&](int x) {
      return match.upperWeight * match.image.at(x, y) + (256 - match.upperWeight) * match.image.at(x, y + 1);
    };
    for (int x = 0; x < match.patch.width; ++x) {
      // Interpolates in Q8: columns of 10 and 20 with a left weight of 64 give 5120 - 640 = 4480,
      // or 17.5.
      const int sample = column(x + 1) + ((column(x) - column(x + 1)) * match.leftWeight >> 8);
      // Unsigned arithmetic makes negative errors and gradients wrap by rule instead of
      // overflowing.
      const uint32_t error = (match.patch.at(x, y) << 8) - sample;
      const uint32_t gx = match.gradients.at(x, y)[0], gy = match.gradients.at(x, y)[1];
      sums.bx += error * gx;
      sums.by += error * gy;
      if constexpr (WithMatrix) {
        sums.gxx += gx * gx;
        sums.gxy += gx * gy;
        sums.gyy += gy * gy;
      }
    }
  }
  return PRIM_OK;
}

}  // namespace

int32_t ImgTrack_MismatchSums(const PatchMatch& match, PatchSums& sums) { return Accumulate<false>(match, sums); }
int32_t ImgTrack_SystemSums(const PatchMatch& match, PatchSums& sums) { return Accumulate<true>(match, sums); }

}  // namespace zeph
