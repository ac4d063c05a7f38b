/*
 * Repairs disparities around the edge of the portrait mask, inside one box of the picture. The box
 * is left alone if it has no usable range of disparities or if too much has spilled over the edge.
 * Otherwise the extremes around each pixel are computed first, and then holes and outliers are
 * replaced by a side map's value or by one of those extremes. Smaller disparities are nearer. The
 * maps, the mask and the spill classes use picture coordinates, but the local extremes count from
 * the corner of the clipped box.
 */
#include "engine/image/fixed_scale.h"
#include "engine/image/pointwise.h"
#include "refine/common/map_tools.h"
#include "refine/portrait/portrait.h"

namespace zeph {
namespace {

constexpr int kMaxSmallSpill = 150, kMaxMiddleSpill = 800;  // pixels
constexpr int kMaxMiddleSpills = 3;

// Levels of the portrait mask and of the texture map.
constexpr uint8_t kBackgroundBelow = 128, kUncertainBelow = 192, kPersonFrom = 225;
constexpr uint8_t kMaxWeakTexture = 11;

constexpr int32_t kSideMapConfidence = 4096, kLocalRangeConfidence = 1024;
constexpr int32_t kOutlierConfidence = 4096, kSkinOutlierConfidence = 2048;

/// The largest and the smallest disparity within about 24 pixels.
struct LocalRange {
  Plane<uint8_t> farthest;
  Plane<uint8_t> nearest;
};

// Joined spill must cover less than a tenth of the box: in 100 x 50 pixels, 499 pass and 500 do
// not. Of the wide regions that stand apart, those up to 150 pixels are ignored, three up to 800
// are tolerated, and a fourth or a larger one turns the answer to false.
Result DispRefine_CheckMaskEdgeRegions(ConstView<uint8_t> spill, const Rect& box, bool& littleSpilled) {
  const ConstView<uint8_t> inBox = spill.crop(box);
  const LevelHistogram classes = DispRefine_CountLevels(inBox);
  const int64_t joined = classes[kSpillJoinedThin] + classes[kSpillJoinedWide];
  littleSpilled = 10 * joined < int64_t{inBox.width} * inBox.height;
  if (!littleSpilled || classes[kSpillApartWide] == 0) return POK;

  static constexpr uint8_t kCounted = 127;
  Plane<uint8_t> regions;
  // Regions are overwritten as they are counted, so this works on a copy and leaves the caller's
  // classes intact.
  RETURN_IF_FAILED(DispRefine_Clone(spill, regions));
  int middleSpills = 0;
  return ImgPlane_ForEachRegion(regions, box, kSpillApartWide, kCounted, 8, [&](const FloodFillStats& region, Point) {
    middleSpills += region.area > kMaxSmallSpill;
    if (region.area > kMaxMiddleSpill || middleSpills > kMaxMiddleSpills) littleSpilled = false;
    return kCounted;
  });
}

Result DispRefine_BuildLocalRange(TaskPool* pool, ConstView<uint8_t> disparity, LocalRange& range) {
  Plane<uint8_t> half;
  RETURN_IF_FAILED(half.allocate({disparity.width / 2, disparity.height / 2}));
  RETURN_IF_FAILED(range.farthest.allocate(disparity.size()));
  RETURN_IF_FAILED(range.nearest.allocate(disparity.size()));
  // Four passes that reach 3 pixels each make 12 at half size, or 24 in the picture. The source is
  // used up before `dst` is written, so both may be the same plane, and one half-size plane serves
  // both calls.
  const auto spread = [&](ConstView<uint8_t> src, const MorphPass& pass, View<uint8_t> dst) -> Result {
    ImgPlane_Downscale2xU8(pool, src, half);
    RETURN_IF_FAILED(ImgPlane_Morph(pool, half, {pass}));
    ImgPlane_Upscale2xU8(pool, half, dst);
    return POK;
  };
  // Holes become 255, or their zeros would win every minimum. The maximum needs no such step,
  // since a zero never wins it.
  Pointwise_Apply(
      nullptr, disparity.size(), range.nearest, [](uint8_t d) { return d == 0 ? 255 : d; }, disparity);
  RETURN_IF_FAILED(spread(range.nearest, MorphPass::Erode(kElementRect7, 4), range.nearest));
  return spread(disparity, MorphPass::Dilate(kElementRect7, 4), range.farthest);
}

Pixel2 ChromaAt(const RefineScene& scene, int x, int y) {
  const ConstView<Pixel2> chroma = scene.chroma;
  if (SameSize(chroma, scene.gray)) return chroma.at(x, y);
  // An odd picture may have its chroma size rounded down: at width 5 with 2 chroma columns, x = 4
  // would ask for column 2 and gets column 1.
  return chroma.at(std::min(x / 2, chroma.width - 1), std::min(y / 2, chroma.height - 1));
}

void DispRefine_FixMaskEdge(const RefineMaps& maps, const RefineScene& scene, const Rect& box, const LocalRange& local,
                            PercentileRange range) {
  // A range of 40 to 141 gives a half of 50, so near is below 90 and far is above 91. The values
  // between are neither, and are not used to fill holes.
  const int half = (range.high - range.low) >> 1, nearBelow = range.low + half, farAbove = range.high - half;
  DispRefine_ForEachPixel(box, [&](int x, int y) {
    const int d = maps.disparity.at(x, y), a = maps.sideA.at(x, y), person = scene.portraitMask.at(x, y);
    const int farthest = Clamp<int>(local.farthest.at(x - box.left, y - box.top), range.low, range.high);
    const int nearest = Clamp<int>(local.nearest.at(x - box.left, y - box.top), range.low, range.high);
    if (d > 0) {
      // Only a pixel much nearer than its surroundings, off the person and weakly textured, is an
      // outlier. In a range of 40 to 140, a 60 beside a 130 differs by 70, more than the half of
      // 50, and becomes 130.
      if (farthest - d <= half || person >= kUncertainBelow || maps.sideB.at(x, y) > kMaxWeakTexture) return;
      const bool skin = ChromaClassTable_IsMarked(scene.gray.at(x, y), ChromaAt(scene, x, y));
      DispRefine_SetPixel(maps, x, y, farthest, skin ? kSkinOutlierConfidence : kOutlierConfidence);
    } else if (person < kBackgroundBelow) {
      if (a > farAbove) {
        DispRefine_SetPixel(maps, x, y, a, kSideMapConfidence);
      } else if (farthest > farAbove) {
        DispRefine_SetPixel(maps, x, y, farthest, kLocalRangeConfidence);
      }
    } else if (person >= kPersonFrom) {
      // Zero means that the side map has no value either, and would otherwise pass as near. The
      // far case above needs no such test, as zero is never above its limit.
      if (a > 0 && a < nearBelow) {
        DispRefine_SetPixel(maps, x, y, a, kSideMapConfidence);
      } else if (nearest < nearBelow) {
        DispRefine_SetPixel(maps, x, y, nearest, kLocalRangeConfidence);
      }
    }
  });
}

}  // namespace

bool ChromaClassTable_IsMarked(uint8_t luma, Pixel2 chroma) {
  // The table has 16 x 128 x 128 cells, and in each luma slice the marked ones form a narrow ellipse. These limits give
  // it 453 cells in the darkest slice, 1376 in slice 8 and 2088 in the brightest.
  static constexpr std::array<int64_t, 16> kLimits{74512500,  95316372,  113714388, 132449908, 151946452, 171313812,
                                                   190589428, 212331092, 227789172, 246488500, 264089332, 278992788,
                                                   298168628, 317850900, 333794868, 355101652};
  // The factor 8 keeps the centre, 69.25 and 52.75 in halved chroma, in whole numbers. For chroma
  // 128, 128 these are -798 and 1800, so along is -2598, across is 1002 and the sum is 123214068,
  // which is within the limits from luma 48 up. The weighted square can reach about 5e10, hence 64
  // bits.
  const int64_t first = 19 * (8 * (chroma[0] >> 1) - 554), second = 20 * (8 * (chroma[1] >> 1) - 422);
  const int64_t along = first - second, across = first + second;
  return along * along + 116 * across * across <= kLimits[luma >> 4];
}

Result DispRefine_RefineMaskEdgeColour(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                       ConstView<uint8_t> spill, const Rect& box) {
  const Rect visible = Rect_Clip(box, maps.disparity.size());
  // With a side under 2 pixels the half-size plane of DispRefine_BuildLocalRange would be empty.
  if (Rect_Width(visible) < 2 || Rect_Height(visible) < 2) return POK;
  const PercentileRange range = ImageMat_HistPercentileRangeNonZero(maps.disparity.crop(visible), 20);
  if (range.high < range.low) return POK;
  bool littleSpilled = false;
  RETURN_IF_FAILED(DispRefine_CheckMaskEdgeRegions(spill, visible, littleSpilled));
  if (!littleSpilled) return POK;

  LocalRange local;
  RETURN_IF_FAILED(DispRefine_BuildLocalRange(pool, maps.disparity.crop(visible), local));
  DispRefine_FixMaskEdge(maps, scene, visible, local, range);
  return POK;
}

}  // namespace zeph
