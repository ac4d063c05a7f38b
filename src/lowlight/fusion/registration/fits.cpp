/*
 * Wraps the estimators into ready-made fits and judges whether a fitted motion is plausible. The
 * robust variants share FitRobustly, which samples first and then refits to the inliers; the
 * least-squares variants go straight to EstimateModel. Fit_CheckModel is separate, so callers must
 * apply it themselves.
 */
#include "lowlight/fusion/registration/fits.h"

#include <cmath>

#include "lowlight/fusion/registration/linear.h"

namespace zeph {
namespace {

constexpr int kMaxIterations = 2000;
constexpr double kDefaultThreshold = 3;

std::optional<RobustModel> FitRobustly(const ModelEstimator& estimator, std::span<const RegPair> pairs,
                                       double threshold, double confidence) {
  auto fit = estimator.RobustFit(pairs, kMaxIterations, threshold > 0 ? threshold : kDefaultThreshold, confidence);
  if (fit && std::ssize(pairs) > estimator.sampleSize()) {
    // The sample's model rests on a few pairs, so the inliers together replace it, unless their
    // fit fails. The inlier list is not counted again and still describes the sample's model.
    fit->model = estimator.EstimateModel(fit->inliers).value_or(fit->model);
  }
  return fit;
}

}  // namespace

std::optional<RobustModel> Fit_HomographyRansac(std::span<const RegPair> pairs, double threshold) {
  return FitRobustly(HomographyEstimator(), pairs, threshold, 0.995);
}

std::optional<RobustModel> Fit_AffineRansac(std::span<const RegPair> pairs, double threshold) {
  return FitRobustly(AffineEstimator(), pairs, threshold, 0.99);
}

std::optional<RegModel> Fit_HomographyLsq(std::span<const RegPair> pairs) {
  return HomographyEstimator().EstimateModel(pairs);
}

std::optional<RegModel> Fit_AffineLsq(std::span<const RegPair> pairs) { return AffineEstimator().EstimateModel(pairs); }

bool Fit_CheckModel(const RegModel& h) {
  // The determinant of the upper left 2 x 2 part is the factor by which areas grow, apart from
  // perspective.
  const double area = std::abs(h[0] * h[4] - h[1] * h[3]);
  if (area > 1.05 || area < 0.95 || std::abs(h[2]) > kMaxTranslation || std::abs(h[5]) > kMaxTranslation) return false;
  RegModel q, r;
  Lin_QrDecompose(PackedView(h.data(), 3, 3), PackedView(q.data(), 3, 3), PackedView(r.data(), 3, 3));
  // The decomposition moves rotation into q, so r[1] is left with the shear and a pure rotation
  // passes at any angle. A shear of 0.03 is 1.7 degrees and passes; 0.04 is 2.3 and does not.
  return std::abs(std::atan(r[1]) / 3.1415926 * 180) <= 2;
}

FusionHomography RegModel_ToFloat(const RegModel& model) {
  FusionHomography rounded;
  std::transform(model.begin(), model.end(), rounded.begin(), [](double value) { return static_cast<float>(value); });
  return rounded;
}

}  // namespace zeph
