// The fits of which a frame's motion is put together. They throw std::bad_alloc.
#pragma once

#include "lowlight/fusion/motion.h"
#include "lowlight/fusion/registration/estimators.h"

namespace zeph {

/// No frame of a burst moves further, in pixels.
inline constexpr double kMaxTranslation = 200;

/// No motion is fitted to fewer pairs.
inline constexpr size_t kMinFitPairs = 10;

/// Robust fits, each refitted to its inliers. A threshold that is not positive means 3 pixels.
std::optional<RobustModel> Fit_HomographyRansac(std::span<const RegPair> pairs, double threshold);
std::optional<RobustModel> Fit_AffineRansac(std::span<const RegPair> pairs, double threshold);

/// For pairs without outliers.
std::optional<RegModel> Fit_HomographyLsq(std::span<const RegPair> pairs);
std::optional<RegModel> Fit_AffineLsq(std::span<const RegPair> pairs);

/// Whether a hand-held camera could have moved so: the area within 5 %, a shift within kMaxTranslation, and a shear
/// within 2 degrees.
bool Fit_CheckModel(const RegModel& model);

FusionHomography RegModel_ToFloat(const RegModel& model);

}  // namespace zeph
