/*
 * Turns lens distortion into lookup tables of radial factors. Coefficients become a profile of
 * percentages at tenths of the half diagonal, which is merged with a given profile and resampled
 * into a FactorTable indexed by squared pixel distance. Each camera's table is sized from the grid
 * that it has to cover. Rectify_SolvePairTables does this for both cameras once the pair is
 * solved; the scaled main camera from that solution's summary is handled by a separate call.
 */
#include "calib/geometry/distortion_tables.h"

#include "base/bands.h"

namespace zeph {
namespace {

constexpr int kTableBands = 4;
constexpr int kProfileSteps = 10;
constexpr float kLastCorrectedStep = 12;
constexpr int kSpareRadius2PerColumn = 10;

/// The profile entry that is the mean of the computed and the given one; further out the given ones hold.
constexpr int kMainBlendStep = 9;
// Outside copy mode the aux camera thus keeps computed entries 0 to 7, averages entry 8 and takes
// the given ones from 9 on.
constexpr int kAuxBlendStep = 8;

DistortionProfile ChooseProfile(DistortionProfile computed, const DistortionProfile& given, bool copyMode,
                                int blendStep) {
  const int firstGiven = copyMode ? 1 : blendStep + 1;
  // The mean must come before the copy: in copy mode the copy starts at entry 1 and has to
  // overwrite it. Entry 0 stays computed in both modes.
  computed[blendStep] = (computed[blendStep] + given[blendStep]) / 2;
  std::copy(given.begin() + firstGiven, given.end(), computed.begin() + firstGiven);
  return computed;
}

/// The last segment goes on beyond the half diagonal.
float FactorAt(const DistortionProfile& profile, float relativeRadius) {
  const float steps = kProfileSteps * relativeRadius;
  // The negated comparison also sends NaN to a factor of 1.
  if (!(steps < kLastCorrectedStep)) return 1;
  // The cap keeps k + 1 within the profile and extends the last segment. With entries 9 and 10 at
  // 2 and 3 percent, a relative radius of 0.95 gives 2.5 percent, a factor of 1.025, and 1.1 runs
  // on to 4 percent, 1.04.
  const int k = std::min(static_cast<int>(steps), kProfileSteps - 1);
  const float beyond = relativeRadius - static_cast<float>(k) / kProfileSteps;
  const float percent = profile[k] + (profile[k + 1] - profile[k]) * beyond * kProfileSteps;
  return static_cast<float>(percent * 0.01 + 1.0);
}

/// `measure` gives the focal lengths that size the table and the principal point that scales the profile.
Result BuildCoveringTable(TaskPool* pool, const RectifiedCamera& camera, const CameraIntrinsics& measure, Size grid,
                          const DistortionProfile& profile, FactorTable& factors) {
  const int lastIndex =
      Rectify_MaxCornerRadius2(camera.pixelToRay(), grid, measure.fx, measure.fy) >> kFactorTableShift;
  return Rectify_BuildFactorTable(pool, profile, lastIndex, {measure.cx, measure.cy}, factors);
}

}  // namespace

DistortionProfile Rectify_BuildDistortionProfile(Size image, float focalLength, const LensDistortion& d) {
  const double width = image.width, height = image.height;
  const auto halfDiagonal = static_cast<float>(std::sqrt(width * width / 4 + height * height / 4));
  DistortionProfile profile{};
  for (int k = 1; k <= kProfileSteps; ++k) {
    const double r = static_cast<float>(static_cast<double>(k) / kProfileSteps * halfDiagonal / focalLength);
    // This is 100 * (radialFactor - 1) in nested form, with the powers of r rising in the order
    // k4, k1, k5, k2, k6, k3. For 4000 x 3000 pixels and a focal length of 2500, entry 10 lies at
    // r = 1, so a k1 of 0.05 alone gives 5 percent.
    profile[k] = static_cast<float>(100 * r * (d.k4 + r * (d.k1 + r * (d.k5 + r * (d.k2 + r * (d.k6 + r * d.k3))))));
  }
  return profile;
}

int Rectify_MaxCornerRadius2(const Mat3F& pixelToRay, Size grid, float fx, float fy) {
  const auto [width, height] = grid;
  const Point outline[] = {{0, 0},          {width / 2, 0},          {width - 1, 0},  //
                           {0, height / 2}, {width - 1, height / 2},                  //
                           {0, height - 1}, {width / 2, height - 1}, {width - 1, height - 1}};
  float largest = 0;
  for (const auto [x, y] : outline) {
    const Vec3F ray = Mat3_MulVec(pixelToRay, {static_cast<float>(x), static_cast<float>(y), 1});
    const float dx = fx * ray[0] / ray[2], dy = fy * ray[1] / ray[2];
    // std::max keeps its first argument when the second is NaN, so such a point does not count.
    largest = std::max(largest, dx * dx + dy * dy);
  }
  // For a grid 4000 wide the spare is 40000, about 39 more table entries.
  return SaturateCast<int>(std::trunc(largest + 0.5) + static_cast<double>(kSpareRadius2PerColumn) * width);
}

Result Rectify_BuildFactorTable(TaskPool* pool, const DistortionProfile& profile, int lastIndex,
                                CameraPixel principalPoint, FactorTable& factors) {
  RETURN_IF_FAILED(factors.allocate(lastIndex + 1));
  // A principal point at the origin makes this infinite, and FactorAt then gives 1 for every
  // entry.
  const double perPixel = 1 / std::hypot(double{principalPoint.x}, double{principalPoint.y});
  return RunBands(pool, kTableBands, lastIndex + 1, [&](RowRange entries) {
    for (int i = entries.begin; i < entries.end; ++i) {
      // Entry i stands for sqrt(i * 1024) pixels: entry 1 for 32, entry 4 for 64. std::ldexp works
      // in double here, so a large i does not overflow.
      factors[i] = FactorAt(profile, static_cast<float>(std::sqrt(std::ldexp(i, kFactorTableShift)) * perPixel));
    }
  });
}

Result Rectify_SolvePairTables(TaskPool* pool, const RectifyCalibRecord& record, const RectifySizes& sizes,
                               RectifyMethod method, const GivenProfiles& given, RectifyTables& tables) {
  tables.solution = Rectify_SolvePair(record, sizes, method);
  const auto build = [&](const RectifiedCamera& camera, Size image, Size grid, const DistortionProfile& givenProfile,
                         int blendStep, FactorTable& factors) {
    const DistortionProfile computed = Rectify_BuildDistortionProfile(image, camera.source.fx, camera.distortion);
    const DistortionProfile profile = ChooseProfile(computed, givenProfile, given.copyMode, blendStep);
    return BuildCoveringTable(pool, camera, camera.source, grid, profile, factors);
  };
  // The table must cover the grid its camera is mapped on, which for the main camera depends on
  // the method.
  const Size mainGrid = method == RectifyMethod::kDiagonal ? sizes.auxGrid : sizes.output;
  RETURN_IF_FAILED(build(tables.solution.main, sizes.main, mainGrid, given.main, kMainBlendStep, tables.main));
  return build(tables.solution.aux, sizes.aux, sizes.auxGrid, given.aux, kAuxBlendStep, tables.aux);
}

Result Rectify_BuildScaledMainTable(TaskPool* pool, const RectifiedCamera& scaledMain, Size workingSize, Size grid,
                                    const GivenProfiles& given, FactorTable& factors) {
  // Focal length and principal point both come from the rectified intrinsics here, whereas the
  // pair's tables use the source ones.
  const DistortionProfile computed =
      Rectify_BuildDistortionProfile(workingSize, scaledMain.rectified.fx, scaledMain.distortion);
  const DistortionProfile profile = ChooseProfile(computed, given.main, given.copyMode, kMainBlendStep);
  return BuildCoveringTable(pool, scaledMain, scaledMain.rectified, grid, profile, factors);
}

}  // namespace zeph
