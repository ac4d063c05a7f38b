// The door of the stereo matcher: a rectified pair goes in, four full-size planes come out.
#pragma once

#include <cstdint>

#include "base/point_pair.h"
#include "base/spans.h"
#include "base/task_pool.h"
#include "engine/image/image_mat.h"

namespace zeph {

enum StereoMode : uint32_t {
  STEREO_MODE_BLOCK = 1,        ///< window matching of x-gradient images
  STEREO_MODE_CROSS = 2,        ///< cross-window means of a cost volume
  STEREO_MODE_SEMI_GLOBAL = 3,  ///< cross-window means, then semi-global aggregation; the default
  STEREO_MODE_DEPTH_CAMERA = 4,
  STEREO_MODE_MULTI_SCALE = 5,
};

enum StereoCostKind : uint32_t {
  STEREO_COST_CENSUS = 1,  ///< 5 x 5 census; the default
  STEREO_COST_WIDE_CENSUS = 2,
  STEREO_COST_SOBEL = 3,
  STEREO_COST_CENSUS_SOBEL = 7,
  STEREO_COST_GRADIENT_CENSUS = 8,
};

struct StereoMatchParam {
  uint32_t mode = 0;  ///< a StereoMode
  uint32_t kind = 0;  ///< a StereoCostKind
  int32_t minDisparity = 0;
  int32_t numDisparities = 0;
  float scaleA = 0;  ///< working height / image height
  float scaleB = 0;  ///< working width / image width
};

/// The whole-pixel disparities from `minDisparity` up to, but not including, minDisparity + numDisparities.
struct DisparityRange {
  int minDisparity = 0;
  int numDisparities = 0;

  constexpr int maxDisparity() const { return minDisparity + numDisparities - 1; }
  bool operator==(const DisparityRange&) const = default;
};

struct StereoStageInput {
  uint64_t rowRangeMode = 0;         ///< 1 restricts the matching to the ranges below, when both are given
  const ImageMat* luma = nullptr;    ///< the rectified main image, 8 bits
  const ImageMat* chroma = nullptr;  ///< its V, U pairs: at the luma's size, or at half its rows and columns
  RowRangeList rowRanges;            ///< valid columns of each luma row
  ColRangeList colRanges;            ///< valid rows of each luma column
  const ImageMat* aux = nullptr;     ///< the rectified auxiliary image, 8-bit gray
  const Rect* cropRect = nullptr;    ///< where the main image lies in `aux`; null when they are of one size
  int32_t minDisparityHint = 0;      ///< the smallest disparity that the rectification refinement saw
  int32_t rangeHint = 128;           ///< the largest one
  uint64_t lowLight = 0;             ///< nonzero relaxes the rejection of unsupported near disparities
  const PointPair* points = nullptr;
  int32_t pointCount = 0;
};

/// What the depth camera adds in STEREO_MODE_DEPTH_CAMERA; see depth_camera/fusion_state.h.
struct DepthCamInput;

/// The matrices are re-created unless they have the luma's size and their type. In the two disparity planes a level is
/// 255 - 255 * (disparity + offset) / count, so that far is bright; 0 also stands for "no disparity".
struct StereoStageOutput {
  int32_t* disparityCount = nullptr;
  int32_t* disparityOffset = nullptr;
  ImageMat* checkedDisparity = nullptr;  ///< IMT_U8C1, after the left-right check and the filters
  ImageMat* rawDisparity = nullptr;      ///< IMT_U8C1, the unchecked winners within the checked ones' range
  ImageMat* confidence = nullptr;        ///< IMT_S32C1, 0 to 16384
  ImageMat* texture = nullptr;           ///< IMT_U8C1, 0 to 31
};

/// Fills in the preset of a mode. PERR_INVALID_ARG for a null record, PERR_UNSUPPORTED for an unknown mode.
Result Stereo_SetMatchParams(StereoMatchParam* param, int32_t mode);

/// The range that Stereo_CalcDisparity searches for a pair of hints: from 15 pixels below the smallest disparity seen
/// (but never below -60, nor above 0), and 32 to 128 disparities in steps of 16.
DisparityRange Stereo_GetSearchRange(int32_t minDisparityHint, int32_t rangeHint);

/// The bytes that a matching may take from its memory manager. PERR_INVALID_ARG for a null pointer, and with a count of
/// 0 for an unknown mode or kind.
Result Stereo_GetCoreWorkSize(int32_t height, int32_t width, const StereoMatchParam* param, uint32_t* bytes);

/// The count of Stereo_GetCoreWorkSize; all ones for a null record.
uint32_t Stereo_GetMatcherWorkSize(int32_t height, int32_t width, const StereoMatchParam* param);

/// Runs one matching. The search range is written into `param` whatever the outcome; the outputs are filled only on
/// success. `pool` and `memory` may be null, and `depth` is read only in STEREO_MODE_DEPTH_CAMERA.
Result Stereo_CalcDisparity(TaskPool* pool, MemMgr* memory, const StereoStageInput& input, const DepthCamInput* depth,
                            StereoMatchParam& param, const StereoStageOutput& output);

}  // namespace zeph
