/*
 * Measures how a rectified pair still disagrees and turns that into one homography per view plus a
 * disparity range. Corners picked in the main view are tracked into the aux view, reduced to
 * consistent pairs and then to robust inliers, all carried in one `Matches`. The model is fitted
 * to the inliers, while the range is measured on the pairs they were drawn from. In candidate-list
 * mode a weak first result is augmented and selected again before the final fit. The homographies
 * must be in the output before the range is measured, because that step reads them from there.
 */
#include "calib/online/refine.h"

#include <cmath>

#include "base/numeric.h"
#include "calib/online/augment.h"
#include "calib/online/fundamental.h"
#include "calib/online/homography_fit.h"
#include "calib/online/matching.h"
#include "calib/resample/warp.h"

namespace zeph {
namespace {

constexpr float kMaxTrustedRms = 1.0f;  // pixels
constexpr size_t kMinTrustedInliers = 30;

// A good pair feeds the range and the output pairs; a merely tolerable one counts in the fallback
// range alone.
constexpr float kGoodRowError = 1.5f, kTolerableRowError = 3.0f;  // pixels
constexpr float kMaxGoodDisparity = 128;
constexpr double kMinGoodShare = 0.7;

/// The range ends at the third disparity from either end, so that two false pairs cannot widen it.
constexpr size_t kRangeRank = 3;

HomographyFit FitModel(const RectRefineInput& input, std::span<const PointPair> inliers) {
  const auto fit = input.calibrated ? RectRefine_FitCalibrated : RectRefine_FitScaled;
  return fit(inliers, input.main.size(), static_cast<float>(input.focalLength));
}

// `inliers` is derived from `pairs`, so `SelectInliers` has to run again whenever `pairs` changes.
struct Matches {
  Vector<PointPair> pairs;
  Vector<PointPair> inliers;
};

// The selection works in place on a copy. `pairs` keeps the rejected matches, which
// `RectRefine_MeasureRange` later judges by its own row error.
Result SelectInliers(TaskPool* pool, const RectRefineInput& input, Matches& matches) {
  matches.inliers = matches.pairs;
  return RectRefine_RobustInliers(pool, matches.inliers, input.maxDisparity, input.main.size());
}

Result AugmentIfWeak(TaskPool* pool, MemMgr* memory, const RectRefineInput& input,
                     std::span<const FeatureTrack> candidates, Matches& matches) {
  RefineCoverage coverage;
  RETURN_IF_FAILED(RectRefine_MeasureSpans(pool, memory, input.main, input.mainMask, coverage));
  // The error is tested for calibrated input alone. A NaN error fails the comparison and so counts
  // as weak.
  const bool fits = !input.calibrated || FitModel(input, matches.inliers).rms < kMaxTrustedRms;
  if (fits && matches.inliers.size() >= kMinTrustedInliers && !RectRefine_CoverageIsPoor(coverage, matches.inliers)) {
    return POK;
  }
  // Augmentation starts from the inliers, so a pair rejected earlier stays out of the range
  // measurement too, unless it is found again.
  matches.pairs = matches.inliers;
  RETURN_IF_FAILED(RectRefine_Augment(pool, memory, {input.main, input.aux}, coverage, candidates, matches.pairs));
  return SelectInliers(pool, input, matches);
}

Result Refine(TaskPool* pool, MemMgr* memory, const RectRefineInput& input, RectRefineOutput& output) {
  Vector<FeatureTrack> tracks;
  RETURN_IF_FAILED(RectRefine_PickCorners(pool, memory, input.main, tracks));
  RETURN_IF_FAILED(RectRefine_TrackCandidates(pool, memory, {input.main, input.aux}, tracks));
  Matches matches{.pairs = RectRefine_ConsistentPairs(input.main, tracks)};
  RETURN_IF_FAILED(SelectInliers(pool, input, matches));
  if (input.candidateList) RETURN_IF_FAILED(AugmentIfWeak(pool, memory, input, tracks, matches));

  // Fitted afresh even if `AugmentIfWeak` has just done so, since the inliers may have been
  // replaced in between.
  const HomographyFit fit = FitModel(input, matches.inliers);
  output.mainHomography = fit.main;
  output.auxHomography = fit.aux;
  return RectRefine_MeasureRange(matches.pairs, input.main.size(), output);
}

FloatMat SinglePrecision(const Mat3D& matrix) {
  FloatMat result;
  std::ranges::copy(matrix, result.begin());
  return result;
}

}  // namespace

// Maps each point with its own view's homography and sorts the pairs into two lists. Every good
// disparity is also in the tolerable list, so the fallback widens the choice and loses nothing.
Result RectRefine_MeasureRange(std::span<const PointPair> pairs, Size image, RectRefineOutput& output) {
  const FloatMat main = SinglePrecision(output.mainHomography), aux = SinglePrecision(output.auxHomography);
  const auto isInside = [&](float x, float y) {
    return x >= 0 && x <= image.width - 1 && y >= 0 && y <= image.height - 1;
  };
  Vector<float> good, tolerable;
  good.reserve(pairs.size());
  tolerable.reserve(pairs.size());
  output.pairs.clear();
  output.pairs.reserve(pairs.size());
  for (const PointPair& pair : pairs) {
    const auto [x1, y1] = FloatMat_MapPoint(main, pair.x1, pair.y1);
    const auto [x2, y2] = FloatMat_MapPoint(aux, pair.x2, pair.y2);
    const float disparity = x1 - x2, rowError = std::abs(y1 - y2);
    // NaN must stay out, because it has no place in the order that the sort below relies on. The
    // good list excludes it through its upper bound.
    if (rowError <= kTolerableRowError && !std::isnan(disparity)) tolerable.push_back(disparity);
    if (rowError <= kGoodRowError && std::abs(disparity) <= kMaxGoodDisparity && isInside(x1, y1) && isInside(x2, y2)) {
      good.push_back(disparity);
      output.pairs.push_back({x1, y1, x2, y2});
    }
  }

  // With 100 pairs, 80 good ones settle the range by themselves, while 60 hand it to the tolerable
  // list.
  const bool mostAreGood = static_cast<double>(good.size()) >= kMinGoodShare * static_cast<double>(pairs.size());
  Vector<float>& disparities = mostAreGood ? good : tolerable;
  // The output pairs have already been replaced here; the old range is left as it was.
  if (disparities.size() < kRangeRank) return PERR_BAD_STATE;
  std::ranges::sort(disparities);
  // Of ten sorted values the third, say 2.6, gives a minimum of 2, and the eighth, say 40.2, a
  // maximum of 41. Rounding outward keeps both within the range.
  output.minDisparity = SaturateCast<int>(std::floor(disparities[kRangeRank - 1]));
  // On purpose the fallback reaches up to the very largest disparity.
  output.maxDisparity = SaturateCast<int>(std::ceil(disparities[disparities.size() - (mostAreGood ? kRangeRank : 1)]));
  return POK;
}

Result RectRefine_Run(TaskPool* pool, MemMgr* memory, const RectRefineInput& input, RectRefineOutput& output) {
  if (input.main.empty() || input.aux.empty() || !SameSize(input.main, input.aux)) return PERR_INVALID_ARG;
  return CatchAsResult([&] { return Refine(pool, memory, input, output); });
}

int64_t RectRefine_GetWorkSize(Size image) {
  constexpr int64_t kCornerListBytes = 28000, kPairListBytes = 20000;
  const int64_t rows = image.height, columns = image.width, margin = std::max(rows, columns);
  const int64_t quarter =
      RectRefine_GetCornerWorkSize({image.width / 2 + 1, image.height / 2 + 1}, kRefineCornerParams);
  const int64_t matching = std::max(kCornerListBytes + 4 * quarter, 2 * kCornerListBytes) + 2 * kPairListBytes;
  // For 640 x 480 the margin is 640, which gives 1120 * 1280 + 560 * 640 = 1792000 for a plane and
  // its half-size copy. The 64-bit operands keep such products from overflowing.
  const int64_t padded = (margin + rows) * (margin + columns) + (margin / 2 + rows / 2) * (margin / 2 + columns / 2);
  return std::max(matching, Rectify_GetWarpBufferSize(image) + 2 * padded);
}

}  // namespace zeph
