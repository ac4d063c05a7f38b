// Semi-global sums at the working size and on a pyramid of coarser levels, blended before the winners are chosen.
#include <bit>
#include <cmath>
#include <numeric>

#include "base/plane_image.h"
#include "stereo/pipeline/pipelines.h"
#include "stereo/prepare/pyramid.h"
#include "stereo/semi_global/plane_selection.h"
#include "stereo/support/window_checks.h"

namespace zeph {
namespace {

// Sizes both the weight table and the storage for the levels, so a further level needs a further
// row of weights.
constexpr int kMaxCoarseLevels = 4;

/// By the number of coarse levels: the weight of the working size, then theirs.
constexpr float kLevelWeights[kMaxCoarseLevels + 1][kMaxCoarseLevels + 1] = {
    {1},
    {2.0f / 3, 1.0f / 3},
    {0.625f, 0.25f, 0.125f},
    {13.0f / 21, 5.0f / 21, 2.0f / 21, 1.0f / 21},
    {34.0f / 55, 13.0f / 55, 5.0f / 55, 2.0f / 55, 1.0f / 55}};

/// The pair, reduced by `factor`.
struct PyramidLevel {
  // Stays a power of two, since it starts at 1 and Halve doubles it; BlendPixel relies on this to
  // divide by shifting.
  int factor = 1;
  Plane<Pixel3> colour;
  Plane<uint8_t> aux;
  Rect cropRect;
  DisparityRange range;
};

// What outlives a level: its images are replaced by the next halving, while the sums wait here for
// the blend.
struct LevelSums {
  int factor = 1;
  SummedVolume sums;
};

// The pyramid starts from the full-size input, not from the working size, so cropRect and the
// search range apply unscaled.
Result LoadFullSize(const StereoRun& run, PyramidLevel& level) {
  level.cropRect = run.cropRect;
  level.range = run.matcher.searchRange();
  RETURN_IF_FAILED(level.colour.allocate(PlaneImage_Size(run.main), run.matcher.memory));
  RETURN_IF_FAILED(level.aux.allocate(PlaneImage_Size(run.aux), run.matcher.memory));
  View_Copy(PlaneImage_Plane(run.aux, 0), level.aux.view());
  return Stereo_YuvToBgr(run.pool, run.main, level.colour);
}

// Odd sizes lose their last row or column. The rectangle takes the size of the halved main image,
// not half its own right and bottom edges, so the two keep matching. With left 11 and width 100 it
// becomes 5 to 55, which still fits an auxiliary image of width 111 halved to 55.
Result Halve(const StereoRun& run, PyramidLevel& level) {
  const Size size{level.colour.width / 2, level.colour.height / 2};
  if (!Stereo_IsMatchableSize(size)) return PERR_INVALID_ARG;
  const Point corner{level.cropRect.left / 2, level.cropRect.top / 2};
  // The shift rounds a negative minimum down: -5 becomes -3, where a division would give -2.
  PyramidLevel half{.factor = 2 * level.factor,
                    .cropRect = {corner.x, corner.y, corner.x + size.width, corner.y + size.height},
                    .range = {level.range.minDisparity >> 1, level.range.numDisparities >> 1}};
  RETURN_IF_FAILED(half.colour.allocate(size, run.matcher.memory));
  RETURN_IF_FAILED(half.aux.allocate({level.aux.width / 2, level.aux.height / 2}, run.matcher.memory));
  RETURN_IF_FAILED(Stereo_PyrDownBgr(run.pool, level.colour, half.colour));
  RETURN_IF_FAILED(Stereo_PyrDownGray(run.pool, level.aux, half.aux));
  // Replaced only now, because both reductions read the finer level.
  level = std::move(half);
  return POK;
}

// Borrows run.costs and run.arms as scratch space and leaves them at the size of this level; only
// `sums` is meant to last.
Result AggregateLevel(StereoRun& run, const PyramidLevel& level, SummedVolume& sums) {
  MemMgr* memory = run.matcher.memory;
  const Size size = level.colour.size();
  Plane<uint8_t> gray;
  Buffer<int16_t> identity;
  RETURN_IF_FAILED(gray.allocate(size, memory));
  RETURN_IF_FAILED(identity.allocate(std::max(size.width, size.height), memory));
  Stereo_BgrToGray(run.pool, level.colour, gray);
  // A level is matched at its own resolution, so its row and column maps are identities. One
  // buffer as long as the longer side serves both.
  std::iota(identity.begin(), identity.end(), 0);

  const CostVolumeParam param{run.matcher.param.kind, level.range, identity.span().first(size.height),
                              identity.span().first(size.width)};
  RETURN_IF_FAILED(run.costs.allocate({size}, level.range.numDisparities));
  RETURN_IF_FAILED(Stereo_ComputeCostVolume(run.pool, memory, gray, level.aux, level.cropRect, param, run.costs));
  return Stereo_ArmsCrossThenSgmB2(run.pool, memory, run.costs, level.colour, gray, run.sgmParam(), run.arms, sums);
}

/// The first level is at least as coarse as the working size is each way.
Result AggregateCoarseLevels(StereoRun& run, std::span<LevelSums> levels) {
  // Takes the smaller scale, so that the coarser direction decides. A scale of 0.3 gives 1 / 0.3 =
  // 3.33, rounded up to 4.
  const float workingFactor = std::ceil(1 / std::min(run.matcher.param.scaleA, run.matcher.param.scaleB));
  PyramidLevel level;
  RETURN_IF_FAILED(LoadFullSize(run, level));
  for (LevelSums& coarse : levels) {
    // Halves at least once, so even at scale 1 the first level has factor 2. With a working factor
    // of 4 the first level halves twice, to 4, and the following ones once each, to 8 and 16.
    do {
      RETURN_IF_FAILED(Halve(run, level));
    } while (static_cast<float>(level.factor) < workingFactor);
    coarse.factor = level.factor;
    RETURN_IF_FAILED(AggregateLevel(run, level, coarse.sums));
  }
  return POK;
}

// Has to run after the coarse levels: they overwrite run.costs and run.arms, and the rejection of
// unsupported pixels later needs the arms at the working size.
Result AggregateWorkingSize(StereoRun& run) {
  MemMgr* memory = run.matcher.memory;
  RETURN_IF_FAILED(StereoRun_PrepareImages(run));
  RETURN_IF_FAILED(StereoRun_ComputeCosts(run));
  RETURN_IF_FAILED(Stereo_ArmsCrossThenSgmB2(run.pool, memory, run.costs, run.images.guide, run.images.gray,
                                             run.sgmParam(), run.arms, run.sums));
  return Stereo_ComputeSupportTexture(run.pool, memory, run.region, run.images.gray, run.arms, run.maps.texture);
}

/// Indices are divided by the level's factor as they are, which biases the coarse sums toward small disparities.
template <typename Sum>
void BlendPixel(StereoRun& run, std::span<const LevelSums> levels, StereoVolume<Sum> SummedVolume::*volume, int x,
                int y) {
  // Each row of weights adds up to 1, so the blend keeps the scale of the sums. With three levels
  // it is 13/21 + 5/21 + 2/21 + 1/21.
  const float* weights = kLevelWeights[levels.size()];
  const int count = (run.sums.*volume).count();
  std::array<float, kMaxDisparities> coarseShare{};
  for (size_t index = 0; index < levels.size(); ++index) {
    const StereoVolume<Sum>& coarse = levels[index].sums.*volume;
    const int shift = std::countr_zero(static_cast<unsigned>(levels[index].factor));
    // Goes from the working pixel to the full size and from there to the level. The clamp covers
    // what halving cut off: in a width of 641, column 640 shifts to 320, but the level of factor 2
    // ends at column 319.
    const Sum* sums = coarse.pixel(std::min(run.indexMaps.colsToFull[x] >> shift, coarse.region().size.width - 1),
                                   std::min(run.indexMaps.rowsToFull[y] >> shift, coarse.region().size.height - 1));
    // The clamp is needed when the count does not divide evenly: 20 disparities at factor 8 leave
    // 2 coarse ones, and index 19 >> 3 = 2 is brought back to 1.
    for (int i = 0; i < count; ++i)
      coarseShare[i] += weights[index + 1] * sums[std::min(i >> shift, coarse.count() - 1)];
  }
  Sum* own = (run.sums.*volume).pixel(x, y);
  // Written in place, which rows running in parallel can do because a pixel reads no other
  // working-size sums. Rounding happens once, after all shares are added as floats.
  for (int i = 0; i < count; ++i) own[i] = SaturateCast<Sum>(weights[0] * own[i] + coarseShare[i] + 0.5f);
}

template <typename Sum>
Result BlendAndSelect(StereoRun& run, std::span<const LevelSums> levels, StereoVolume<Sum> SummedVolume::*volume) {
  // The blend must finish for the whole region before any selection, since the right view is also
  // chosen from these sums.
  Stereo_ForEachRow(run.pool, run.region, [&](int y, PixelSpan span) {
    for (int x = span.first; x < span.end; ++x) BlendPixel(run, levels, volume, x, y);
  });
  const StereoWorkingMaps& maps = run.maps;
  Stereo_SelectWta(run.pool, run.sums.*volume, run.matcher.param.minDisparity, maps.winner, maps.uniqueness);
  // The check works on a copy, so that `winner` keeps the raw disparities for their own output
  // plane.
  View_Copy(maps.winner.view(), maps.checked.view());
  RETURN_IF_FAILED(Stereo_SelectWtaRight(run.pool, run.sums.*volume, run.selectionParam(), maps.rightView));
  return Stereo_CheckLeftRight(run.pool, maps.winner, maps.rightView, run.selectionParam(), maps.checked);
}

}  // namespace

Result Stereo_RunMultiScalePipeline(StereoRun& run) {
  const StereoMatchParam& param = run.matcher.param;
  const Size full = run.fullRegion.size;
  // Truncated, where the other modes round.
  RETURN_IF_FAILED(StereoRun_LayOut(run, {SaturateCast<int>(param.scaleB * static_cast<float>(full.width)),
                                          SaturateCast<int>(param.scaleA * static_cast<float>(full.height))}));

  std::array<LevelSums, kMaxCoarseLevels> storage;
  // The number of levels grows with the search: below 16 disparities there are none, 16 give 1, 64
  // give bit_width(4) = 3 and 128 give bit_width(8) = 4.
  const std::span levels = std::span(storage).first(std::bit_width(static_cast<unsigned>(param.numDisparities) / 16));
  RETURN_IF_FAILED(AggregateCoarseLevels(run, levels));
  RETURN_IF_FAILED(AggregateWorkingSize(run));
  // All levels were aggregated with the same run.sgmParam(), so one flag picks the matching volume
  // in each of them.
  RETURN_IF_FAILED(run.sgmParam().sumFitsU8 ? BlendAndSelect(run, levels, &SummedVolume::narrow)
                                            : BlendAndSelect(run, levels, &SummedVolume::wide));

  RETURN_IF_FAILED(StereoRun_RejectUnsupportedNear(run, kNearRejectionRatio, 2));
  RETURN_IF_FAILED(StereoRun_FilterSpeckles(run));
  // Sets the bounds from which StereoRun_WriteResults derives the range of the levels.
  StereoRun_CheckRange(run, POINT_CHECK_CENSUS);
  return StereoRun_WriteResults(run);
}

}  // namespace zeph
