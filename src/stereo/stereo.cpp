/*
 * Runs stereo matching from start to finish for one image pair. Stereo_SetMatchParams() fills the
 * parameters from a preset, and Stereo_CalcDisparity() then replaces their disparity range by one
 * worked out from the hints. It describes the images, sets up a matcher that lives only for the
 * call, runs it and copies the maps out. The output is written only after the matcher has
 * succeeded.
 */
#include "stereo/stereo.h"

#include "engine/image/mat_views.h"
#include "stereo/pipeline/matcher.h"

namespace zeph {
namespace {

constexpr int kSearchMargin = 15;          // pixels below the smallest disparity seen
constexpr int kLowestSearchMinimum = -60;  // pixels

// Looked up by mode - STEREO_MODE_BLOCK, so the entries have to follow the order of the mode
// values without gaps.
constexpr StereoMatchParam kPresets[] = {
    {STEREO_MODE_BLOCK, STEREO_COST_SOBEL, 0, kMaxDisparities, 1.0f, 1.0f},
    {STEREO_MODE_CROSS, STEREO_COST_CENSUS, 0, kMaxDisparities, 0.5f, 0.5f},
    {STEREO_MODE_SEMI_GLOBAL, STEREO_COST_CENSUS, 0, kMaxDisparities, 0.5f, 1.0f},
    {STEREO_MODE_DEPTH_CAMERA, STEREO_COST_CENSUS, 0, kMaxDisparities, 0.5f, 1.0f},
    {STEREO_MODE_MULTI_SCALE, STEREO_COST_CENSUS, 0, kMaxDisparities, 0.5f, 1.0f},
};

// Chroma of the luma's size is taken as a second full plane, chroma of half the size as NV21.
// Halves round down, so 641 columns of luma go with 320 of chroma.
Result DescribeImages(const StereoStageInput& input, PlaneImage& main, PlaneImage& aux) {
  if (!input.luma || !input.chroma || !input.aux) return PERR_INVALID_ARG;
  const ImageMat &luma = *input.luma, &chroma = *input.chroma;
  if (chroma.size() == luma.size()) {
    PlaneImage_InitTwoPlane(main, luma.view(), chroma.view());
  } else if (chroma.size() == Size{luma.i32Cols / 2, luma.i32Rows / 2}) {
    PlaneImage_InitNV21(main, luma.view(), chroma.view());
  } else {
    return PERR_INVALID_ARG;
  }
  PlaneImage_InitGray(aux, input.aux->view());
  return POK;
}

Result CopyResults(TaskPool* pool, const StereoMatcher& matcher, Size size, const StereoStageOutput& output) {
  RETURN_IF_FAILED(ImageMat_CreateFromSize(*output.confidence, size, IMT_S32C1));
  for (ImageMat* plane : {output.checkedDisparity, output.rawDisparity, output.texture}) {
    RETURN_IF_FAILED(ImageMat_CreateFromSize(*plane, size, IMT_U8C1));
  }
  const DisparityRange range = Stereo_GetMatcherRange(matcher);
  *output.disparityOffset = -range.minDisparity;
  *output.disparityCount = range.numDisparities;
  // The tasks write to different images, all created above, so they need no order between them.
  return RunTasks(pool, 2, [&](int task) -> Result {
    if (task == 0) return Stereo_CopyConfidence(matcher, output.confidence->view<int32_t>());
    RETURN_IF_FAILED(Stereo_CopyDisparityU8(matcher, output.checkedDisparity->view()));
    RETURN_IF_FAILED(Stereo_CopyRawDisparityU8(matcher, output.rawDisparity->view()));
    return Stereo_CopyTextureU8(matcher, output.texture->view());
  });
}

bool IsComplete(const StereoStageOutput& output) {
  return output.disparityCount && output.disparityOffset && output.checkedDisparity && output.rawDisparity &&
         output.confidence && output.texture;
}

}  // namespace

Result Stereo_SetMatchParams(StereoMatchParam* param, int32_t mode) {
  if (!param) return PERR_INVALID_ARG;
  // Has to come before the table lookup; on failure `param` keeps its old contents.
  if (!Stereo_IsKnownMode(mode)) return PERR_UNSUPPORTED;
  *param = kPresets[mode - STEREO_MODE_BLOCK];
  return POK;
}

DisparityRange Stereo_GetSearchRange(int32_t minDisparityHint, int32_t rangeHint) {
  // A hint of -5 gives -20, one of 20 gives 0 and one of -50 gives -60. Going on from -20, a range
  // hint of 40 makes 84 / 16 * 16 = 80 disparities, unless kMaxDisparities is smaller. The 64 bits
  // keep extreme hints from overflowing.
  const int64_t minDisparity = Clamp(int64_t{minDisparityHint} - kSearchMargin, kLowestSearchMinimum, 0);
  // The smallest multiple of 16 that leaves more than 8 disparities above the largest one seen.
  const int64_t count = Clamp((rangeHint - minDisparity + 24) / 16 * 16, 32, kMaxDisparities);
  return {static_cast<int>(minDisparity), static_cast<int>(count)};
}

Result Stereo_CalcDisparity(TaskPool* pool, MemMgr* memory, const StereoStageInput& input, const DepthCamInput* depth,
                            StereoMatchParam& param, const StereoStageOutput& output) {
  const DisparityRange range = Stereo_GetSearchRange(input.minDisparityHint, input.rangeHint);
  // The caller's range is overwritten even when a later step fails.
  param.minDisparity = range.minDisparity;
  param.numDisparities = range.numDisparities;
  if (!IsComplete(output)) return PERR_INVALID_ARG;
  PlaneImage main{}, aux{};
  RETURN_IF_FAILED(DescribeImages(input, main, aux));

  Owned<StereoMatcher> matcher;
  RETURN_IF_FAILED(Stereo_CreateMatcher(matcher, memory, param.mode));
  Stereo_SetMatcherLowLight(*matcher, input.lowLight);
  Stereo_SetMatcherRowMode(*matcher, input.rowRangeMode);
  RETURN_IF_FAILED(Stereo_SetMatcherPoints(*matcher, input.points, input.pointCount));
  Stereo_SetMatcherRangeHint(*matcher, input.minDisparityHint, input.rangeHint);
  if (param.mode == STEREO_MODE_DEPTH_CAMERA) {
    if (!depth) return PERR_INVALID_ARG;
    RETURN_IF_FAILED(Stereo_SetDepthFusionInputs(*matcher->depthFusion, input.luma->size(), *depth));
  }
  RETURN_IF_FAILED(
      Stereo_RunMatcher(*matcher, pool, main, input.colRanges, input.rowRanges, aux, input.cropRect, param));
  // The results are held by the matcher, which goes away on return, so they are copied out here.
  return CopyResults(pool, *matcher, input.luma->size(), output);
}

}  // namespace zeph
