// Corrections of the checked disparities by what the depth camera saw, or failed to see. They work on the whole frame.
// PERR_NO_MEMORY leaves the maps as they were.
#pragma once

#include "stereo/depth_camera/fusion_state.h"
#include "stereo/region/region.h"

namespace zeph {

/// A matching in progress. The planes of `state` have the main image's size, and `maps` the working size.
struct DepthCorrection {
  TaskPool* pool;
  const DepthFusionState& state;
  const StereoWorkingMaps& maps;
  const StereoIndexMaps& indexMaps;
  int minDisparity;

  bool isValid(int q4) const { return q4 >= Disparity_ToQ4(minDisparity); }

  /// Whole pixels above the search minimum.
  int indexOf(int q4) const { return Disparity_ToPixels(q4) - minDisparity; }
};

/// Up to this texture, of 31, a match is too weak to stand against the depth camera.
inline constexpr int kCorrectableTexture = 9;

/// Of each end of a histogram, what does not count toward its range.
inline constexpr int kDepthOutlierPerMille = 100;

/// Allocates `indices` and fills it with indexOf each valid checked disparity, and 0 elsewhere.
Result Stereo_BuildDisparityIndexMap(const DepthCorrection& job, Plane<uint8_t>& indices);

/// Beside a near object the depth camera has a hole as long as the parallax between the two surfaces. Weak matches in
/// it that are as near as that object become kDepthShadow. `scaleA` and `scaleB` are those of the StereoMatchParam.
/// PERR_INVALID_ARG without a calibration, or for a degree that is no right angle.
Result Stereo_InvalidateDepthShadows(const DepthCorrection& job, float scaleA, float scaleB);

/// What the depth camera cannot reach is far. So weak, bright and near matches lose their disparity or half of their
/// uniqueness in its large holes, and burnt-out ones around a face are pushed back. `luma` has the main image's size.
Result Stereo_CorrectNearHoles(const DepthCorrection& job, ConstView<uint8_t> luma);

/// The same within the state's valid region, once that has been turned.
Result Stereo_CorrectNearHolesInRegion(const DepthCorrection& job, ConstView<uint8_t> luma);

/// Turns the rectangles clockwise into a depth map of the turned `size`. PERR_INVALID_ARG for other than a right angle.
Result Stereo_RotateDepthRegion(DepthRegionWords& region, int degree, Size size);

/// Gives every valid pixel the mean disparity when the depth camera sees one near plane over most of the image.
Result Stereo_FlattenFlatScene(const DepthCorrection& job);

/// The same, with the camera's coverage measured against its valid region.
Result Stereo_FlattenFlatSceneInRegion(const DepthCorrection& job);

}  // namespace zeph
