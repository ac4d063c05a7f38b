/*
 * Refines a portrait mask in place, passing it back and forth between two work planes. The mask is
 * dilated, except around hands, and fitted to the colour picture by a guided filter; a median then
 * smooths it, gaps between fingers are reopened and a contrast curve is applied. The caller's mask
 * is read as the reference until the filter is done and is written by the last step alone, so a
 * failure on the way leaves it as it was.
 */
#include <array>

#include "base/plane_image.h"
#include "detect/segment/mask_restore.h"
#include "engine/context/face_rect.h"
#include "engine/image/blend.h"
#include "engine/image/filters/guided_filter.h"
#include "engine/image/filters/median.h"
#include "engine/image/mat_views.h"
#include "engine/image/morphology.h"
#include "engine/image/pointwise.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr GuidedFilterParam kEdgeFilter{.radius = 2, .eps = 6.5025f, .mode = GUIDED_FILTER_FAST, .subsample = 2};
constexpr int kMedianSize = 5;

constexpr FaceMargins kHandMargins{0.2f, 0.2f, 0.2f, 0.2f};
constexpr int kHandBorderPixels = 4;
constexpr int kHandFeatherRadius = 2;
constexpr int kFullGapDepth = 32;  // levels

// clang-format off
constexpr std::array<uint8_t, 256> kContrastCurve{
      0,   0,   0,   1,   1,   1,   1,   2,   2,   2,   2,   2,   2,   2,   3,   3,
      3,   4,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   8,   9,   9,  10,
     11,  11,  12,  13,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,
     25,  26,  27,  28,  29,  30,  32,  33,  35,  36,  37,  38,  39,  40,  41,  42,
     43,  44,  46,  47,  48,  49,  50,  51,  53,  54,  55,  56,  57,  59,  60,  62,
     63,  64,  65,  67,  68,  69,  70,  71,  73,  74,  75,  76,  78,  79,  80,  81,
     83,  84,  86,  87,  89,  90,  92,  93,  95,  96,  98,  99, 100, 102, 103, 104,
    105, 107, 108, 109, 110, 112, 113, 114, 116, 117, 118, 120, 121, 122, 123, 125,
    126, 127, 129, 130, 132, 133, 134, 136, 137, 139, 140, 141, 143, 144, 146, 147,
    148, 150, 151, 152, 154, 155, 156, 158, 159, 160, 162, 163, 165, 166, 167, 169,
    170, 171, 173, 174, 176, 177, 179, 180, 182, 183, 185, 186, 188, 189, 191, 192,
    194, 195, 197, 198, 199, 201, 202, 204, 205, 207, 208, 210, 211, 212, 214, 215,
    216, 217, 218, 219, 221, 222, 223, 224, 225, 227, 228, 230, 231, 232, 233, 235,
    236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 246, 247, 248, 248, 249,
    250, 250, 251, 251, 252, 252, 253, 253, 253, 254, 254, 254, 254, 254, 254, 254,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
// clang-format on

ExpandedFace BoxesAround(const Rect& hand, Size image) {
  // The margins are equal on all four sides, and 1 is the code that needs no turn.
  return ExpandFaceRect(hand, 1, kHandMargins, kHandBorderPixels, image);
}

/// Takes the dilation back around a hand.
Result KeepHandEdgesTight(TaskPool* pool, ConstView<uint8_t> mask, const Rect& hand, View<uint8_t> dilated) {
  const auto [inner, outer] = BoxesAround(hand, mask.size());
  if (Rect_IsEmpty(inner)) return POK;
  const View<uint8_t> target = dilated.crop(outer);
  Plane<uint8_t> inside, weight;
  // A white box, blurred, becomes the blend's weight. Along a straight side with radius 2, the
  // first pixel outside gets 2/5 of 255 = 102, the second 51 and the third 0. The border of 4
  // pixels leaves room for this ramp, so no seam shows where the crop ends inside the image.
  RETURN_IF_FAILED(inside.allocateZeroed(target.size()));
  RETURN_IF_FAILED(weight.allocate(target.size()));
  // The work planes begin at the corner of the outer box, so the inner one is shifted to match.
  const Rect innerInOuter{inner.left - outer.left, inner.top - outer.top, inner.right - outer.left,
                          inner.bottom - outer.top};
  View_Fill(inside.crop(innerInOuter), 255);
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, inside, weight, kHandFeatherRadius));
  // Full weight brings back the undilated mask; weight 0 keeps the dilated one.
  ImageMat_BlendByMask(pool, target, mask.crop(outer), target, weight);
  return POK;
}

Result FollowColorEdges(TaskPool* pool, const PlaneImage& color, ConstView<uint8_t> dilated, ConstView<uint8_t> mask,
                        View<uint8_t> fitted) {
  PlaneImage src{}, dst{};
  PlaneImage_InitGray(src, dilated);
  PlaneImage_InitGray(dst, fitted);
  RETURN_IF_FAILED(GuidedFilter_Run(nullptr, pool, color, src, dst, kEdgeFilter));
  const auto fadeWhereUnsure = [](int filtered, int original) {
    // From 128 up, the original level lets the larger value through unchanged; below that it fades
    // it. An original of 64 with a filtered 200 gives (200 * 64 + 64) >> 7 = 100. Where the
    // original is 0 the result is 0, so neither dilation nor filter can add a person there.
    return (std::max(filtered, original) * std::min(original, 128) + 64) >> 7;
  };
  Pointwise_Apply(pool, mask.size(), fitted, fadeWhereUnsure, fitted, mask);
  return POK;
}

/// Takes the median back in the narrow gaps between fingers, which it would close.
Result ReopenGaps(TaskPool* pool, ConstView<uint8_t> fitted, const Rect& hand, View<uint8_t> smoothed) {
  const Rect outer = BoxesAround(hand, fitted.size()).bordered;
  if (Rect_IsEmpty(outer)) return POK;
  const View<uint8_t> target = smoothed.crop(outer);
  Plane<uint8_t> dilated, closed;
  RETURN_IF_FAILED(dilated.allocate(target.size()));
  RETURN_IF_FAILED(closed.allocate(target.size()));
  // Dilating and then eroding fills gaps too narrow for the 5 by 5 square. How far that lifts a
  // pixel above its sharp level tells how deep the gap is.
  RETURN_IF_FAILED(ImageMat_DilateRect5(pool, fitted.crop(outer), dilated));
  RETURN_IF_FAILED(ImageMat_ErodeRect5(pool, dilated, closed));
  const auto byGapDepth = [](int median, int sharp, int filled) {
    // With sharp 40, filled 56 and median 60, the depth is 16 and the result (16 * 40 + 16 * 60) /
    // 32 = 50. From a depth of 32 the sharp level returns in full; at 0 the median stays.
    const int depth = Clamp(filled - sharp, 0, kFullGapDepth);
    return (depth * sharp + (kFullGapDepth - depth) * median) / kFullGapDepth;
  };
  Pointwise_Apply(pool, target.size(), target, byGapDepth, target, fitted.crop(outer), closed.view());
  return POK;
}

}  // namespace

Result RefineSegMaskEdges(TaskPool* pool, const PlaneImage& color, const PlaneImage& mask, const HandList& hands) {
  if (color.u32Format != PIXEL_BGR24 || mask.u32Format != PIXEL_GRAY || !PlaneImage_IsValid(mask) ||
      PlaneImage_Size(color) != PlaneImage_Size(mask)) {
    return PERR_INVALID_ARG;
  }
  const View<uint8_t> levels = PlaneImage_Plane(mask, 0);
  Plane<uint8_t> work, fitted;
  RETURN_IF_FAILED(work.allocate(levels.size()));
  RETURN_IF_FAILED(fitted.allocate(levels.size()));

  RETURN_IF_FAILED(ImgPlane_Dilate3x3(pool, levels, work));
  // Has to come before the colour filter, which takes the dilated plane as its input.
  for (const Rect& hand : hands.boxes()) RETURN_IF_FAILED(KeepHandEdgesTight(pool, levels, hand, work));
  RETURN_IF_FAILED(FollowColorEdges(pool, color, work, levels, fitted));
  // The median goes to the other plane because the reopening of the gaps still needs the
  // unsmoothed one.
  RETURN_IF_FAILED(Median_FilterU8(pool, fitted, work, kMedianSize));
  for (const Rect& hand : hands.boxes()) RETURN_IF_FAILED(ReopenGaps(pool, fitted, hand, work));
  const auto raiseContrast = [](uint8_t level) { return kContrastCurve[level]; };
  Pointwise_Apply(pool, levels.size(), levels, raiseContrast, work.view());
  return POK;
}

}  // namespace zeph
