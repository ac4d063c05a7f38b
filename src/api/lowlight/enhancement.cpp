// The low-light road: from the caller's burst and capture record to the enhancer.
#include "api/lowlight/enhancement.h"

#include <cmath>

#include "api/blob/disparity_blob.h"
#include "api/image_helpers.h"
#include "api/logging.h"
#include "api/lowlight/iso_tuning.h"
#include "engine/drivers/refocus.h"
#include "lowlight/enhancer.h"

namespace zeph {
namespace {

constexpr const char* kLowLightSource = "Lowlight_Imp";

// What 100 on the caller's scales means to the enhancer.
constexpr int kFullIntensity = 10;
constexpr int kFullSharpenIntensity = 20;

constexpr int32_t kMaskBlurIntensity = 50;

/// The frames that have pixels, in the caller's order.
struct Burst {
  // Points to the caller's images without copying pixels, so they must stay in place until
  // BASE_VNS_Enhancement has returned.
  LowLightFrameList list;
  int32_t reference;  ///< within the list; negative leaves the choice to the enhancer
};

/// The capture's depth, when the caller has it.
struct DepthMap {
  // Empty means that there is no depth; SetForeMask tests this and not the image.
  Buffer<uint8_t> record;
  PlaneImage image{};
};

// Keeps the frames that have a size and a first plane, and drops the others without an error. It
// fails when none is left, when there are more than ZEPH_MAX_FRAMES, or when the reference index
// is not below the frame count.
Result CollectBurst(const LowLightFrameSet& set, Burst& burst) {
  if (set.lFrameNum > ZEPH_MAX_FRAMES || set.i32refImgnum >= set.lFrameNum) return PERR_INVALID_ARG;
  // A negative reference passes through as it is. For any other, the choice is left to the
  // enhancer until the loop meets that frame, and stays there if the frame is dropped for lack of
  // pixels.
  burst = {.reference = set.i32refImgnum < 0 ? set.i32refImgnum : kLowLightChooseReference};
  for (int index = 0; index < set.lFrameNum; ++index) {
    PlaneImage* frame = set.pImages[index];
    if (!frame || frame->i32Width < 1 || frame->i32Height < 1 || !frame->pPlane[0]) continue;
    // The reference changes from an index in the caller's set to one in the list, and must be
    // taken before the count grows. With reference 2 and frame 1 dropped, frame 2 gets list
    // position 1.
    if (index == set.i32refImgnum) burst.reference = static_cast<int32_t>(burst.list.count);
    burst.list.frames[burst.list.count++] = frame;
  }
  return burst.list.count > 0 ? POK : PERR_INVALID_ARG;
}

Result ReadDepthMap(const DisparityData* data, DepthMap& depth) {
  if (!DisparityData_HasBlob(data)) return POK;
  // Gives SetForeMask the size and pitch for the mask; the depth bytes come from the record.
  depth.image = data->stDepthImage;
  const Result result = ZEPH_ExtractBlobMap(ZEPH_ParseBlobHeader(*data), *data, depth.record);
  return result == PERR_NO_MEMORY ? Result{POK} : result;  // the enhancer can do without a mask
}

// The product is made in 64 bits and divided as a double, so it neither overflows nor loses its
// fraction before rounding. Halves go away from zero: 55 on a scale of 10 is 5.5 and gives 6.
// Values above 100 are not cut: 150 gives 15.
int32_t FromPercent(int32_t percent, int full) {
  return SaturateCast<int32_t>(std::round(int64_t{percent} * full / 100.0));
}

// The tuning must come first: it resets the block and writes intensities of its own, which the
// capture's values then replace. At ISO 1600 the table sets intensity 6, and a capture intensity
// of 50 turns it into 5. The light intensity is passed unscaled.
void ApplyCapture(const LowLightCaptureInfo& capture, LowLightParam& param) {
  ZEPH_ApplyLowLightIsoTuning(param, capture.i32CurrentISO);
  BASE_VNS_SetIntensity(param, FromPercent(capture.i32Intensity, kFullIntensity));
  BASE_VNS_SetLightIntensity(param, capture.i32LightIntensity);
  BASE_VNS_SetSharpenIntensity(param, FromPercent(capture.i32SharpenIntensity, kFullSharpenIntensity));
}

/// Whether the enhancer takes the mask is its own affair: a run works without one.
Result SetForeMask(VozirevSession& session, const DepthMap& depth, const PlaneImage& reference, Point focus) {
  LogLevel2("LowLightEnhance check lSize>0 && pDisparatyData");
  if (depth.record.empty()) {
    LogLevel2("LowLightEnhance BASE_VNS_SetForeMaskImg NULL");
    // The enhancer is kept from capture to capture, so a run without depth sets null instead of
    // leaving the mask setting as it was.
    BASE_VNS_SetForeMaskImg(session.hLowLight.get(), nullptr);
    return POK;
  }
  OwnedImage mask;
  RETURN_IF_FAILED(ZEPH_AllocImageLike(
      {PIXEL_GRAY, depth.image.i32Width, depth.image.i32Height, {}, {depth.image.i32Pitch[0]}}, mask));
  const VozirevParam param{focus, kMaskBlurIntensity};
  LogLevel2("VLMZPH_GetDepthMaskForLLS Pt.x=%d,Pt.y=: %d", focus.x, focus.y);
  const Result result = Framed(kLowLightSource, "VLMZPH_GetDepthMaskForLLS", [&] {
    return VLMZPH_GetDepthMaskForLLS(session.hEnhancer.get(), depth.record.data(),
                                     SaturateCast<int32_t>(depth.record.size()), &reference, &param, &mask);
  });
  if (result != POK) {
    LogLevel2("VLMZPH_GetDepthMaskForLLS return value=: %ld", result);
    return result;
  }
  BASE_VNS_SetForeMaskImg(session.hLowLight.get(), &mask);
  return POK;
}

void LogParam(const LowLightParam& param) {
  LogLevel2(
      "BASE_VNS_Enhancement : Param: lIntensity=%d , lProcessLayer=%d, lLightIntensity=%d ,lSaturation=%d "
      ",lSceneContrast=%d,lBorderReduceRate=%d,lDarkRegionMethod=%d, lReprocMethod_Y=%d,lReprocIntensity_Y=%d, "
      "lReprocMethod_UV=%d,lReprocIntensity_UV=%d,lSharpenIntensity=%d,lBorderProcMethod=%d,lImagePreMethod_Y=%d,"
      "lImagePreKernelSize_Y=%d,lImagePreMethod_UV=%d,lImagePreKernelSize_UV=%d,lMovingProcMethod=%d,"
      "lInputImgNumber=%d,lStrongNoiseMethod=%d",
      BASE_VNS_GetIntensity(param), BASE_VNS_GetProcessLayer(param), BASE_VNS_GetLightIntensity(param),
      BASE_VNS_GetSaturation(param), BASE_VNS_GetSceneContrast(param), BASE_VNS_GetBorderReduceRate(param),
      BASE_VNS_GetDarkRegionMethod(param), BASE_VNS_GetReprocMethod_Y(param), BASE_VNS_GetReprocIntensity_Y(param),
      BASE_VNS_GetReprocMethod_UV(param), BASE_VNS_GetReprocIntensity_UV(param), BASE_VNS_GetSharpenIntensity(param),
      BASE_VNS_GetBorderProcMethod(param), BASE_VNS_GetImagePreMethod_Y(param), BASE_VNS_GetImagePreKernelSize_Y(param),
      BASE_VNS_GetImagePreMethod_UV(param), BASE_VNS_GetImagePreKernelSize_UV(param),
      BASE_VNS_GetMovingProcMethod(param), BASE_VNS_GetInputImgNumber(param), BASE_VNS_GetStrongNoiseMethod(param));
}

Result LowLightEnhance(VozirevSession& session, const Burst& burst, const PlaneImage& destination,
                       const DepthMap& depth, const LowLightCaptureInfo& capture) {
  const AutoPerfTimer timer(__func__);
  LowLightParam& param = *session.pLowLightParam;
  ApplyCapture(capture, param);
  // A negative reference names no frame, so the mask is then made against the first one in the
  // list, which exists because CollectBurst refuses an empty burst. A failure to make the mask
  // ends the run.
  RETURN_IF_FAILED(SetForeMask(session, depth, *burst.list.frames[std::max(burst.reference, 0)], capture.ptFocus));

  LogLevel2("Lowlight in2 number=: %ld", burst.list.count);
  LogLevel2("BASE_VNS_SetRefNum i32refImgnum=: %d", burst.reference);
  // Must follow ApplyCapture, which resets the block to its defaults.
  BASE_VNS_SetRefNum(param, burst.reference);
  LogParam(param);
  const Result result = Framed(kLowLightSource, "BASE_VNS_Enhancement", [&] {
    return BASE_VNS_Enhancement(session.hLowLight.get(), &param, &burst.list, &destination);
  });
  LogLevel2("BASE_VNS_Enhancement return value=: %ld", result);
  return result;
}

}  // namespace

Result ZEPH_InitHLowligth(VozirevSession& session) {
  const AutoPerfTimer timer(__func__);
  LowLightContext* context = nullptr;
  RETURN_IF_FAILED(Framed(kLowLightSource, "BASE_VNS_Init", [&] { return BASE_VNS_Init(nullptr, &context); }));
  // From here the session owns the context, so it is released with the other engines even if the
  // parameter block below cannot be allocated.
  session.hLowLight = Owned<LowLightContext>(context, {[](LowLightContext* owned) { BASE_VNS_Uninit(&owned); }});
  return CatchAsResult([&] { session.pLowLightParam = MakeOwned<LowLightParam>(); });
}

}  // namespace zeph

ZephResult VLM_ZEPH_Enhancement(ZephHandle handle, const LowLightFrameSet* frames, PlaneImage* destination,
                                const DisparityData* data, const LowLightCaptureInfo* capture) {
  using namespace zeph;
  // Depth is optional, so `data` is not tested here; ReadDepthMap leaves that to
  // DisparityData_HasBlob.
  if (!handle || !frames || !destination || !capture) return PERR_INVALID_ARG;
  return CatchAsResult([&]() -> Result {
    LogLevel2("VLM_ZEPNX_Enhancement hHandle=%p,hHandle->hEnhancer=%p", handle, handle->hEnhancer.get());
    LogLevel2("VLM_ZEPNX_Enhancement i32CurrentISO=%d", capture->i32CurrentISO);
    Burst burst;
    DepthMap depth;
    RETURN_IF_FAILED(CollectBurst(*frames, burst));
    RETURN_IF_FAILED(ReadDepthMap(data, depth));
    return LowLightEnhance(*handle, burst, *destination, depth, *capture);
  });
}
