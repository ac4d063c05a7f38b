/*
 * Solves the person's depth on a small copy of the picture and carries the result back into the
 * full-size disparity map. One SmallInputs passes through the steps: the shrunken mask serves as
 * blend weight, the guide is flattened by it, and the solve overwrites the small disparities with
 * its solution. That solution is smoothed, enlarged and then either blended into the map or put in
 * place of the person's values, shifted nearer. Weights can be adjusted only between the shrinking
 * and the solve, which works them into the guide.
 */
#include "engine/image/mat_views.h"
#include "engine/image/pointwise.h"
#include "engine/image/resize.h"
#include "engine/image/smoothing.h"
#include "refine/common/map_tools.h"
#include "refine/grid/grid_solve.h"
#include "refine/portrait/portrait.h"

namespace zeph {
namespace {

constexpr double kShorterSide = 240;
constexpr int kMaxLongerSide = 65535;
// The two differ in the last value alone. The stiff one serves `keepSegmentation` and the
// fallback.
constexpr GuideGridParam kStiffGrid{24, 12, 6, 148.0f};
constexpr GuideGridParam kSoftGrid{24, 12, 6, 8.0f};

// The lower level picks the pixels that are measured and limited, the upper one those whose holes
// may take the solution.
constexpr int kPersonAbove = 128, kSurelyPersonAbove = 196;  // levels of the mask
constexpr int32_t kSideMapConfidence = 4096;
constexpr double kPullSteps = 1.5;  // disparities

struct SmallInputs {
  Plane<uint8_t> weight;  ///< how far a pixel of the guide becomes the person's flat colour
  Plane<uint8_t> luma;
  Plane<Pixel2> chroma;  ///< 4:2:0
  Plane<uint8_t> disparity;
  Plane<int32_t> confidence;
};

// T is deduced from `dst` alone, so that a Plane can be passed as `src` and convert to a view.
template <typename T>
Result ResizeBilinear(TaskPool* pool, ConstView<std::type_identity_t<T>> src, Size size, Plane<T>& dst) {
  ResizeTables tables;
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(nullptr, src.size(), sizeof(T), size, tables));
  RETURN_IF_FAILED(dst.allocate(size));
  ImageMat target = ImageMat_HeaderOver(dst.view());
  return ImageMat_ResizeBilinearU8(pool, ImageMat_HeaderOver(src), target, tables);
}

Result DispRefine_ResizeToGridInputs(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                     SmallInputs& small) {
  const Size full = maps.disparity.size();
  const double factor = kShorterSide / std::min(full.width, full.height);
  // A map of 1000 x 750 has the factor 0.32 and shrinks to 320 x 240. Clearing the lowest bit
  // keeps both sides even, so that the halved chroma plane covers the guide exactly.
  const Size size{DispRefine_Round(factor * full.width) & ~1, DispRefine_Round(factor * full.height) & ~1};
  if (std::max(size.width, size.height) > kMaxLongerSide) return PERR_INVALID_ARG;
  RETURN_IF_FAILED(ResizeBilinear(pool, scene.portraitMask, size, small.weight));
  RETURN_IF_FAILED(ResizeBilinear(pool, scene.gray, size, small.luma));
  RETURN_IF_FAILED(ResizeBilinear(pool, scene.chroma, {size.width / 2, size.height / 2}, small.chroma));

  // Disparities are picked, not interpolated: a mean of a hole and a surface would be a depth that
  // neither has. The same tables serve the confidence, so a value keeps the weight of its own
  // source pixel.
  ResizeTables tables;
  RETURN_IF_FAILED(ImageMat_BuildResizeTables(nullptr, full, 1, size, tables));
  RETURN_IF_FAILED(small.disparity.allocate(size));
  RETURN_IF_FAILED(small.confidence.allocate(size));
  ImageMat target = ImageMat_HeaderOver(small.disparity.view());
  RETURN_IF_FAILED(ImageMat_ResizeNearestU8(pool, ImageMat_HeaderOver(maps.disparity), target, tables));
  return ImgPlane_ResizeNearest32(pool, maps.confidence, small.confidence, tables);
}

/// Darkens the picture by half and blends the person toward white. A chroma pair is blended once for each of its
/// pixels.
void PrepareGuide(const SmallInputs& small) {
  DispRefine_ForEachPixel(small.luma.size(), [&](int x, int y) {
    const int weight = small.weight.at(x, y);
    const auto blend = [weight](int value, int target) {
      return static_cast<uint8_t>((weight * target + (256 - weight) * value) >> 8);
    };
    // A luma of 200 is halved to 100; weight 255 makes it (255 * 255 + 100) >> 8 = 254, and weight
    // 0 leaves it at 100. Pure background thus ends at 127 or below, and the person's outline
    // becomes a strong edge in the guide.
    small.luma.at(x, y) = blend(small.luma.at(x, y) >> 1, 255);
    for (uint8_t& sample : small.chroma.at(x / 2, y / 2)) sample = blend(sample, 128);
  });
}

// Uses `small` up: a second call would darken the guide again and take the solution for input.
Result DispRefine_SolveSmallGrid(TaskPool* pool, const SmallInputs& small, const GuideGridParam& param) {
  PrepareGuide(small);
  const Owned<GuideGrid> grid = DispRefine_CreateGuideGrid(pool, small.luma, small.chroma, param);
  if (!grid) return PERR_NO_MEMORY;
  DispRefine_FixZeroWeights(small.confidence);
  return DispRefine_SolveOnGrid(pool, grid.get(), small.confidence, small.disparity, false);
}

Result EnlargeSolution(TaskPool* pool, ConstView<uint8_t> solved, Size size, Plane<uint8_t>& enlarged) {
  Plane<uint8_t> smoothed;
  RETURN_IF_FAILED(smoothed.allocate(solved.size()));
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, solved, smoothed, 1));
  return ResizeBilinear(pool, smoothed, size, enlarged);
}

Result DispRefine_MergeGridSolution(TaskPool* pool, ConstView<uint8_t> solved, ConstView<uint8_t> person,
                                    View<uint8_t> disparity, PercentileRange range) {
  Plane<uint8_t> enlarged;
  RETURN_IF_FAILED(EnlargeSolution(pool, solved, disparity.size(), enlarged));
  // A solution outside the person's range leaves the pixel alone, and a hole is filled only well
  // inside the mask. Elsewhere the mask sets the mix: d = 100, solution 60 and mask 128 give
  // (12800 + 7680 + 128) >> 8 = 80, while mask 0 gives d back.
  const auto merge = [range](int d, int solution, int mask) {
    const int filled = mask > kSurelyPersonAbove ? solution : 0;
    const int blended = ((256 - mask) * d + mask * solution + 128) >> 8;
    return solution < range.low || solution > range.high ? d : d == 0 ? filled : blended;
  };
  Pointwise_Apply(pool, disparity.size(), disparity, merge, disparity, enlarged.view(), person);
  return POK;
}

Result DispRefine_PullPersonNear(TaskPool* pool, ConstView<uint8_t> solved, ConstView<uint8_t> person,
                                 const RefineMaps& maps, PercentileRange range) {
  Plane<uint8_t> enlarged;
  RETURN_IF_FAILED(EnlargeSolution(pool, solved, maps.disparity.size(), enlarged));
  const int fullPull = static_cast<int>(-255.0 / std::max(maps.scale, 1) * kPullSteps);
  // With a scale of 64 the full pull is -5 levels. It grows with the mask: 96 gives (64 * -5) >> 7
  // = -3, and 160 or more gives all of it. The lower bound of 1 keeps a pulled pixel from becoming
  // a hole.
  const auto pull = [range, fullPull](int d, int solution, int mask) {
    const int pulled = Clamp(solution + ((Clamp(mask - 32, 0, 128) * fullPull) >> 7), 1, 255);
    return mask != 0 && solution >= range.low - 1 && solution <= range.high ? pulled : d;
  };
  Pointwise_Apply(pool, enlarged.size(), maps.disparity, pull, maps.disparity, enlarged.view(), person);
  return POK;
}

/// Fills the person's holes from the side map, and brings in what lies behind `farthest`.
void LimitPerson(const RefineMaps& maps, ConstView<uint8_t> person, int farthest) {
  // A side value behind `farthest` is not used, and the hole is left to the solve.
  DispRefine_ForEachPixel(person.size(), [&](int x, int y) {
    if (person.at(x, y) <= kPersonAbove) return;
    const int d = maps.disparity.at(x, y), a = maps.sideA.at(x, y);
    if (d == 0 && a > 0 && a <= farthest) DispRefine_SetPixel(maps, x, y, a, kSideMapConfidence);
    if (d > farthest) DispRefine_SetPixel(maps, x, y, farthest, kNoConfidence);
  });
}

/// Scales the mask from 224 / 256 at the people's near end down by 24 levels per disparity, and by 80 at most.
void WeighByNearness(const SmallInputs& small, int32_t scale) {
  const auto [low, high] = ImageMat_HistPercentileRangeMaskedNonZero(small.disparity, small.weight, 50, kPersonAbove);
  // With levels 40 to 43 and a scale of 64 the range spans about one disparity, so the drop is 24
  // and the slope 8: level 40 weighs 224 and level 43 weighs 200.
  const int drop = std::min(SaturateCast<int>((high - low + 1.0) * scale / 255.0 * 24.0), 80);
  const float slope = high > low ? static_cast<float>(drop) / static_cast<float>(high - low) : 0.0f;
  // Levels outside the measured range follow the same slope up to the clamp. A hole gets weight 0
  // and so keeps the picture's own colours in the guide.
  const auto weigh = [slope, nearest = low](int mask, int d) {
    const int nearness = Clamp(SaturateCast<int>(224 - slope * static_cast<float>(d - nearest)), 48, 255);
    return d != 0 ? (nearness * mask) >> 8 : 0;
  };
  Pointwise_Apply(nullptr, small.weight.size(), small.weight, weigh, small.weight.view(), small.disparity.view());
}

}  // namespace

Result DispRefine_RefineOnPersonGrid(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene,
                                     PercentileRange personRange, bool pullNear, bool keepSegmentation) {
  SmallInputs small;
  RETURN_IF_FAILED(DispRefine_ResizeToGridInputs(pool, maps, scene, small));
  RETURN_IF_FAILED(DispRefine_SolveSmallGrid(pool, small, keepSegmentation ? kStiffGrid : kSoftGrid));
  if (pullNear) return DispRefine_PullPersonNear(pool, small.disparity, scene.portraitMask, maps, personRange);
  return DispRefine_MergeGridSolution(pool, small.disparity, scene.portraitMask, maps.disparity, personRange);
}

// The range is measured first, since LimitPerson needs its far end. What LimitPerson changes stays
// in the maps even if a later step fails.
Result DispRefine_ApplyPortraitMaskFallback(TaskPool* pool, const RefineMaps& maps, const RefineScene& scene) {
  const PercentileRange range =
      ImageMat_HistPercentileRangeMaskedNonZero(maps.disparity, scene.portraitMask, 50, kPersonAbove);
  LimitPerson(maps, scene.portraitMask, range.high);
  SmallInputs small;
  RETURN_IF_FAILED(DispRefine_ResizeToGridInputs(pool, maps, scene, small));
  WeighByNearness(small, maps.scale);
  RETURN_IF_FAILED(DispRefine_SolveSmallGrid(pool, small, kStiffGrid));
  return DispRefine_MergeGridSolution(pool, small.disparity, scene.portraitMask, maps.disparity, range);
}

}  // namespace zeph
