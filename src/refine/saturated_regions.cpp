// Burnt-out regions have no texture to match. They are mostly sky, so the far value around them is the best guess.
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "engine/image/region_growth.h"
#include "refine/common/map_tools.h"
#include "refine/refine.h"

namespace zeph {
namespace {

constexpr double kMaxMinorityShare = 0.05;  // of near or of far pixels, whichever are fewer
constexpr double kMaxHoleShare = 0.2;
constexpr int32_t kGuessConfidence = 1024;

using Region = std::span<const RegionPixel>;

// Expects a region with pixels, since it divides by their number. Among 100 pixels, 6 near and 94
// far ones are a disagreement, while 5 and 95 pass.
bool IsUnreliable(Region region, ConstView<uint8_t> disparity, int farFrom) {
  int holes = 0, near = 0, far = 0;
  for (const auto [x, y] : region) {
    const int value = disparity.at(x, y);
    ++(value == 0 ? holes : value < farFrom ? near : far);
  }
  const auto share = [&](int count) -> double { return static_cast<float>(count) / static_cast<float>(region.size()); };
  return share(std::min(near, far)) > kMaxMinorityShare || share(holes) > kMaxHoleShare;
}

// The whole region shares one peak, so it ends up flat. Pixels already far keep their value at a
// quarter of the confidence; the others take the peak or, if nothing far is around, become holes
// without weight.
void PushBack(Region region, const RefineMaps& maps, ConstView<uint8_t> farthestAround, int farFrom) {
  uint8_t peak = 0;
  for (const auto [x, y] : region) peak = std::max(peak, farthestAround.at(x, y));
  for (const auto [x, y] : region) {
    if (maps.disparity.at(x, y) >= farFrom) {
      maps.confidence.at(x, y) >>= 2;
    } else if (peak >= farFrom) {
      DispRefine_SetPixel(maps, x, y, peak, kGuessConfidence);
    } else {
      DispRefine_SetPixel(maps, x, y, 0, 0);
    }
  }
}

}  // namespace

Result DispRefine_FilterRegions(TaskPool* pool, const RefineMaps& maps, ConstView<uint8_t> gray, int threshold) {
  Plane<uint8_t> around;
  RETURN_IF_FAILED(around.allocate(gray.size()));
  // Bright pixels are blanked so that their own doubtful values affect neither the range nor the
  // peak.
  const auto unlessBright = [threshold](uint8_t level, uint8_t d) { return level > threshold ? 0 : d; };
  Pointwise_Apply(pool, gray.size(), around, unlessBright, gray, maps.disparity);
  const PercentileRange range = ImageMat_HistPercentileRangeNonZero(around, 20);
  // Far begins three eighths into the range: 40 to 120 gives 40 + (240 >> 3) = 70.
  const int farFrom = range.low + ((3 * (range.high - range.low)) >> 3);
  // Carries the largest surrounding values into the rim of the blanked regions, where PushBack
  // looks them up.
  RETURN_IF_FAILED(ImgPlane_Morph(pool, around, {MorphPass::Dilate(kElementRect7, 2)}));

  const auto isBright = [gray, threshold](Point pixel) { return gray.at(pixel.x, pixel.y) > threshold; };
  const auto joins = [&](Point, Point to) { return isBright(to); };
  return Region_ForEach(gray.size(), nullptr, isBright, joins, [&](Region region) {
    if (IsUnreliable(region, maps.disparity, farFrom)) PushBack(region, maps, around, farFrom);
  });
}

}  // namespace zeph
