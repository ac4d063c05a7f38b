/*
 * Adds up how many bytes one stereo match is expected to take. The sum is made of the result
 * planes, the planes that stay for the whole pipeline, the largest single step and a fixed margin.
 * Steps enter by their maximum, which holds only while each gives its memory back before the next
 * begins. Everything is computed in 64 bits from limited sizes and narrowed to 32 bits at the very
 * end.
 */
#include "stereo/work_size.h"

#include "stereo/pipeline/run.h"

namespace zeph {
namespace {

constexpr int64_t kMarginBytes = 4 << 20;
constexpr int64_t kResultBytesPerPixel = 7;
constexpr int kBlockWindow = 15;  // pixels

/// What the features of a cost kind take at the widest search.
struct FeatureBytes {
  int64_t perRow;
  int64_t paddedImages;
};

FeatureBytes GetFeatureBytes(uint32_t kind, int64_t height, int64_t width) {
  // One view has `width` columns and the other kMaxDisparities - 1 more, so that a pixel at the
  // edge still has its full search.
  const int64_t columns = 2 * width + kMaxDisparities - 1;  // of both views
  // A border of 2 pixels on every side: 4 columns for each of the two views, and 4 rows.
  const int64_t padded5x5 = (columns + 8) * (height + 4);
  switch (kind) {
    case STEREO_COST_CENSUS:
      return {4 * columns, padded5x5};
    case STEREO_COST_WIDE_CENSUS:
      return {8 * columns, (columns + 12) * (height + 8)};
    case STEREO_COST_SOBEL:
      return {columns, 0};
    case STEREO_COST_CENSUS_SOBEL:
      // The census's 4 bytes per column and the Sobel's 1.
      return {5 * columns, padded5x5};
    default:
      return {8 * columns, 5 * padded5x5};
  }
}

/// The planes that live as long as the pipeline.
int64_t GetPlaneBytes(uint32_t mode, int64_t height, int64_t width, Size working, FeatureBytes features) {
  // Widened before multiplying: 32767 x 32767 still fits 32 bits, but 17 times that does not.
  const int64_t workingPixels = int64_t{working.width} * working.height;
  if (mode == STEREO_MODE_BLOCK) return features.perRow * working.height + 9 * workingPixels;
  if (mode == STEREO_MODE_MULTI_SCALE) {
    return 5 * height * width + 8 * (height + width) + 5 * height * (width + 128) / 4 + 13 * workingPixels + 256;
  }
  const int64_t depthPlanes = mode == STEREO_MODE_DEPTH_CAMERA ? 10 * height * width : 0;
  return height * (2 * width + 128) + 4 * (height + width) + 17 * workingPixels + depthPlanes;
}

/// The most that any one step takes besides.
int64_t GetStepBytes(uint32_t mode, int64_t height, int64_t width, Size working, FeatureBytes features) {
  // The budgets below differ in argument order: speckle and cross arms take the width first, while
  // the range check, support texture and near check take the height first.
  const auto [columns, rows] = working;
  const int64_t filters = std::max(Stereo_GetSpeckleWorkSize(columns, rows),
                                   Stereo_GetCheckRangeByPointsWorkSize(rows, columns, height, width, true));
  if (mode == STEREO_MODE_BLOCK) {
    // Over row ranges there are twice as many bands.
    const int64_t blocks = 2 * Stereo_GetBlockMatchAWorkSize(kBlockWindow, width, kMaxDisparities);
    return std::max(filters, features.paddedImages + std::max(features.paddedImages, blocks));
  }
  return std::max({filters, features.perRow * rows + features.paddedImages, Stereo_GetCrossArmsWorkSize(columns, rows),
                   Stereo_GetSupportTextureWorkSize(rows, columns), Stereo_GetNearCheckWorkSize(rows, columns)});
}

/// Sizes beyond this are refused by the matcher; limiting them keeps the arithmetic in range.
Size LimitSize(Size size) { return {Clamp(size.width, 0, INT16_MAX), Clamp(size.height, 0, INT16_MAX)}; }

}  // namespace

// With a null pointer nothing is written; an unknown mode or cost kind leaves `bytes` at 0.
Result Stereo_GetCoreWorkSize(int32_t height, int32_t width, const StereoMatchParam* param, uint32_t* bytes) {
  if (!param || !bytes) return PERR_INVALID_ARG;
  *bytes = 0;
  if (!Stereo_IsKnownMode(param->mode) || !Stereo_GetCostKindTraits(param->kind)) return PERR_INVALID_ARG;
  const Size full = LimitSize({width, height}), working = LimitSize(Stereo_GetWorkingSize(full, *param));
  const FeatureBytes features = GetFeatureBytes(param->kind, full.height, full.width);
  *bytes = SaturateCast<uint32_t>(kResultBytesPerPixel * full.height * full.width +
                                  GetPlaneBytes(param->mode, full.height, full.width, working, features) +
                                  GetStepBytes(param->mode, full.height, full.width, working, features) + kMarginBytes);
  return POK;
}

// A null `param` therefore gives UINT32_MAX, the value set before the call.
uint32_t Stereo_GetMatcherWorkSize(int32_t height, int32_t width, const StereoMatchParam* param) {
  uint32_t bytes = UINT32_MAX;
  Stereo_GetCoreWorkSize(height, width, param, &bytes);
  return bytes;
}

}  // namespace zeph
