// What a depth camera adds to a matching, and its maps at the size of the main image.
#pragma once

#include <array>

#include "engine/context/box_list.h"
#include "stereo/disparity.h"

namespace zeph {

/// Where the corrections apply.
enum DepthUsageState : int32_t { kDepthUsageWholeImage = 1, kDepthUsageValidRegion = 2 };

/// Two rectangles in depth-map pixels, each as inclusive left, top, right and bottom. The valid region is what they
/// share.
using DepthRegionWords = std::array<int32_t, 8>;

/// Between the main and the depth camera; see VLMZPH_SetRGBToFCaliParam.
using DepthCamCalibration = std::array<float, 17>;

/// disparity = scale / depth code + offset.
struct DepthConversion {
  float scale = 0;
  float offset = 0;
};

/// The maps are of one size, and show the main image's view. All that is pointed at outlives the matching.
struct DepthCamInput {
  bool depthUsed = false;
  bool irUsed = false;
  int32_t usageState = 0;         ///< a DepthUsageState
  DepthRegionWords region{};      ///< from before the turn
  int32_t degree = 0;             ///< by which the images were turned clockwise
  ConstView<uint8_t> depthCodes;  ///< see base/depth_sample.h
  ConstView<uint8_t> confidenceCodes;
  ConstView<uint8_t> prior;  ///< the implied disparity, counted from the search minimum; 0 without depth
  ConstView<uint8_t> ir;     ///< 255 is saturated
  DepthConversion conversion;
  FaceBoxList faces;                                 ///< in pixels of the matched image
  const DepthCamCalibration* calibration = nullptr;  ///< without one, shadows are not looked for
  Size frameSize;                                    ///< of the camera's main image, to which the calibration refers
};

struct DepthFusionState {
  MemMgr* memory = nullptr;
  DepthCamInput input;  ///< the run corrects its offset and turns its region

  // Of the main image's size; 0 until a step writes them.
  Plane<uint8_t> depthCodes;
  Plane<uint8_t> prior;
  Plane<uint8_t> confidenceCodes;
  Plane<uint8_t> edges;  ///< 255 around steps in depth
  Plane<uint8_t> ir;
};

Result Stereo_CreateDepthFusion(Owned<DepthFusionState>& state, MemMgr* memory);
inline void Stereo_DestroyDepthFusion(Owned<DepthFusionState>& state) { state.reset(); }

/// PERR_INVALID_ARG when a map that the flags ask for is missing or of another size than the depth codes.
Result Stereo_SetDepthFusionInputs(DepthFusionState& state, Size mainSize, const DepthCamInput& input);

/// The depth codes, the prior and the confidence codes, by nearest samples.
Result Stereo_MapDepthPlanesToMain(DepthFusionState& state, TaskPool* pool);

/// Bilinear.
Result Stereo_ResizeIrToMain(DepthFusionState& state, TaskPool* pool);

}  // namespace zeph
