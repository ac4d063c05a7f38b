/*
 * Wraps the engine's guided filter in a handle, checks the arguments and prints how a call ended.
 * The handle keeps the mode given at Init and the channel count of the guide taken by Create, and
 * Filter compares that count with its images before it hands them to the engine. Filtered samples
 * come back as floats and pass through a callback that makes bytes of them, with a special rule
 * around 128 for single-channel images.
 */
#include "lowlight/reprocess/guided_filter.h"

#include <cmath>
#include <cstdio>

#include "base/numeric.h"
#include "base/plane_image.h"

namespace zeph {

struct VlmGuidedFilter {
  int32_t mode;
  int32_t channels = 0;  ///< of the images to filter; 0 without a guide
  // Made along with the handle, so Init has to test it for null before it gives the handle out.
  Owned<GuidedFilterCtx> filter = GuidedFilter_CreateOwned();
};

namespace {

int ChannelsOf(const PlaneImage& image) {
  return image.u32Format == PIXEL_GRAY ? 1 : image.u32Format == PIXEL_BGR24 ? 3 : 0;
}

Result ReportCreate(Result result) {
  if (result == POK) {
    std::puts(".......... VlmGuidedFilter_Create Finished ..........");
  } else {
    std::printf(".......... VlmGuidedFilter_Create Failed, ErrorCode(%d) ..........\n", static_cast<int>(result));
  }
  return result;
}

Result ReportFilter(Result result) {
  if (result == POK) {
    std::puts(".......... VlmGuidedFilter_Filter Finished ..........");
  } else {
    std::printf(".......... VlmGuidedFilter_Filter Failed, ErrorCode(%d) ..........\n", static_cast<int>(result));
  }
  return result;
}

// 128.7 gives 128, 129.5 gives 127, and 129.9 lies outside both bands and is rounded to 130.
uint8_t SnapToNeutral(float value) {
  const double distance = std::abs(value - 128);
  if (distance < 0.8) return 128;
  if (distance < 1.8) return 127;  // also from above, on purpose
  return SaturateCast<uint8_t>(value + 0.5f);
}

// Writes one byte out of every `channels` and leaves those between alone, so for BGR24 `dst` has
// to point at the channel being written.
void LowLightGF_MergeChannels(const float* values, uint8_t* dst, int width, int channels) {
  for (int x = 0; x < width; ++x) {
    dst[channels * x] = channels == 1 ? SnapToNeutral(values[x]) : SaturateCast<uint8_t>(values[x]);
  }
}

Result SetGuide(TaskPool* pool, VlmGuidedFilter& handle, const PlaneImage& guide, const VlmGuidedFilterParam& param,
                int32_t channels) {
  // Cleared first and set again only on success, so after a refused guide the handle counts as
  // having none and Filter fails.
  handle.channels = 0;
  if (channels != 1 && channels != 3) return PERR_INVALID_ARG;
  // Only the fast mode looks at the subsample here: a guide 3 rows high is refused with a
  // subsample of 4, but not in plain mode.
  if (handle.mode == GUIDED_FILTER_FAST && param.subsample > std::min(guide.i32Width, guide.i32Height))
    return PERR_INVALID_ARG;
  const GuidedFilterParam settings{param.radius, param.eps, handle.mode, param.subsample};
  RETURN_IF_FAILED(GuidedFilter_SetGuide(handle.filter.get(), pool, &guide, &settings));
  handle.channels = channels;
  return POK;
}

}  // namespace

Result VlmGuidedFilter_Init(VlmGuidedFilter** handle, int32_t mode) {
  if (!handle || (mode != GUIDED_FILTER_PLAIN && mode != GUIDED_FILTER_FAST)) return PERR_INVALID_ARG;
  return CatchAsResult([&]() -> Result {
    Owned<VlmGuidedFilter> made = MakeOwned<VlmGuidedFilter>(VlmGuidedFilter{mode});
    if (!made->filter) return PERR_NO_MEMORY;
    *handle = made.release();
    std::puts("========== VlmGuidedFilter_Init   Finished ==========");
    return POK;
  });
}

Result VlmGuidedFilter_GetDefaultParam(VlmGuidedFilterParam* param) {
  if (!param) return PERR_INVALID_ARG;
  *param = {};
  return POK;
}

Result VlmGuidedFilter_Create(TaskPool* pool, VlmGuidedFilter* handle, const PlaneImage* guide,
                              const VlmGuidedFilterParam* param, int32_t channels) {
  if (!handle || !guide || !param || channels < 1) return PERR_INVALID_ARG;
  if (ChannelsOf(*guide) == 0) return PERR_UNSUPPORTED;
  // Written as !(eps > 0) so that a NaN is refused too. A failure up to here prints nothing and
  // keeps the earlier guide.
  if (!PlaneImage_IsValid(*guide) || !(param->eps > 0) || param->radius < 1) return PERR_INVALID_ARG;
  return ReportCreate(SetGuide(pool, *handle, *guide, *param, channels));
}

Result VlmGuidedFilter_Filter(TaskPool* pool, VlmGuidedFilter* handle, const PlaneImage* src, PlaneImage* dst) {
  if (!handle || !src || !dst) return PERR_INVALID_ARG;
  if (ChannelsOf(*src) == 0 && ChannelsOf(*dst) == 0) return PERR_UNSUPPORTED;
  if (src->u32Format != dst->u32Format || !PlaneImage_IsValid(*src) || !PlaneImage_IsValid(*dst) ||
      PlaneImage_Size(*src) != PlaneImage_Size(*dst) || src->i32Pitch[0] != dst->i32Pitch[0]) {
    return PERR_INVALID_ARG;
  }
  // The format is known to have 1 or 3 channels by now, so the 0 of a handle without a guide can't
  // match.
  if (ChannelsOf(*src) != handle->channels) return ReportFilter(PERR_INVALID_ARG);
  return ReportFilter(GuidedFilter_Filter(handle->filter.get(), pool, src, dst, LowLightGF_MergeChannels));
}

Result VlmGuidedFilter_Uninit(VlmGuidedFilter** handle) {
  if (!handle || !*handle) return POK;
  // The caller's pointer is cleared before the deletion, so a second call finds null and does
  // nothing.
  Delete(std::exchange(*handle, nullptr));
  std::puts("========== VlmGuidedFilter_Uninit Finished ==========");
  return POK;
}

}  // namespace zeph
