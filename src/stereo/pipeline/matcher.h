// The object of one matching: created, configured, run, read and destroyed by Stereo_CalcDisparity.
#pragma once

#include "stereo/depth_camera/fusion_state.h"
#include "stereo/filter/point_check.h"
#include "stereo/pipeline/output_planes.h"

namespace zeph {

struct StereoMatcher {
  MemMgr* memory = nullptr;  ///< serves everything but the volumes, which are too large for it
  StereoMatchParam param;
  uint64_t lowLight = 0;
  uint64_t rowRangeMode = 0;
  int32_t minDisparityHint = 0;
  int32_t rangeHint = 0;
  Buffer<StereoPoint> points;
  Owned<DepthFusionState> depthFusion;  ///< only in STEREO_MODE_DEPTH_CAMERA

  StereoResultPlanes results;
  DisparityBounds found;       ///< of the checked disparities
  DisparityRange resultRange;  ///< what the levels of the results span

  DisparityRange searchRange() const { return {param.minDisparity, param.numDisparities}; }
};

constexpr bool Stereo_IsKnownMode(uint32_t mode) {
  return mode >= STEREO_MODE_BLOCK && mode <= STEREO_MODE_MULTI_SCALE;
}

/// PERR_INVALID_ARG for an unknown mode.
Result Stereo_CreateMatcher(Owned<StereoMatcher>& matcher, MemMgr* memory, uint32_t mode);
inline void Stereo_DestroyMatcher(Owned<StereoMatcher>& matcher) { matcher.reset(); }

inline void Stereo_SetMatcherLowLight(StereoMatcher& matcher, uint64_t flag) { matcher.lowLight = flag; }
inline void Stereo_SetMatcherRowMode(StereoMatcher& matcher, uint64_t mode) { matcher.rowRangeMode = mode; }
inline void Stereo_SetMatcherRangeHint(StereoMatcher& matcher, int32_t minDisparityHint, int32_t rangeHint) {
  matcher.minDisparityHint = minDisparityHint;
  matcher.rangeHint = rangeHint;
}

/// Copies the points. PERR_INVALID_ARG for a negative count, or a positive one without points.
Result Stereo_SetMatcherPoints(StereoMatcher& matcher, const PointPair* points, int32_t count);

/// Matches `main` (NV21 or SP420_ALT) with the part `cropRect` of the gray `aux`, or all of it without a rectangle.
/// With row mode 1 and both range lists, modes 1 to 3 match only those pixels, and the images must be of one size.
///
/// PERR_INVALID_ARG for anything that does not fit together, or an image or working size below 2 x 2. A failure of
/// the point check alone is returned with the results written.
Result Stereo_RunMatcher(StereoMatcher& matcher, TaskPool* pool, const PlaneImage& main, ColRangeList colRanges,
                         RowRangeList rowRanges, const PlaneImage& aux, const Rect* cropRect,
                         const StereoMatchParam& param);

inline DisparityRange Stereo_GetMatcherRange(const StereoMatcher& matcher) { return matcher.resultRange; }

// PERR_INVALID_ARG unless `dst` has the size of the main image.
Result Stereo_CopyDisparityU8(const StereoMatcher& matcher, View<uint8_t> dst);
Result Stereo_CopyRawDisparityU8(const StereoMatcher& matcher, View<uint8_t> dst);
Result Stereo_CopyConfidence(const StereoMatcher& matcher, View<int32_t> dst);
Result Stereo_CopyTextureU8(const StereoMatcher& matcher, View<uint8_t> dst);

}  // namespace zeph
