// The road of a refocus: blob, capture policy, renderer, effect, output.
#include "api/capture_policy.h"
#include "api/debug/dumps.h"
#include "api/image_helpers.h"
#include "api/logging.h"
#include "api/refocus/output.h"
#include "api/refocus/spin_zoom.h"
#include "engine/drivers/refocus.h"
#include "engine/drivers/settings.h"
#include "engine/drivers/yuv_resize.h"

namespace zeph {
namespace {

/// The capture mode that switches the renderer's zoom flag on; the effect mode has no say in it.
constexpr int32_t kZoomCaptureMode = 4;

// Carries one call through all the steps. The images are copies of the descriptors, not of the
// pixels, so writing through `destination` reaches the caller's planes. crops() and usesResizer()
// depend on the header, which therefore has to be parsed before either is asked.
struct ProcessCall {
  VozirevSession& session;
  const PlaneImage source;
  const PlaneImage destination;
  const CaptureMetadata& metadata;
  const char* dumpFolder;  ///< null writes no dumps
  VozirevParam param{};
  DisparityBlobHeader header{};
  Buffer<uint8_t> record{};  ///< empty without a sound blob

  bool refocuses() const { return session.mProceeeMode == 0; }
  bool crops() const { return ZEPH_HasHdrRect(header); }
  bool usesResizer() const { return crops() || !refocuses() || session.bAutoScale; }
  bool keepsSize() const { return PlaneImage_Size(source) == PlaneImage_Size(destination); }
  // Only the start of the first plane is compared; images that overlap from different starts do
  // not count as in place.
  bool inPlace() const { return source.pPlane[0] == destination.pPlane[0]; }
};

/// Refuses what would fail only after the destination has been written.
Result CheckImages(const ProcessCall& call) {
  for (const PlaneImage* image : {&call.source, &call.destination}) {
    if (PixelFormat_GetLayout(image->u32Format).planeCount == 0) return PERR_UNSUPPORTED;
    if (!PlaneImage_IsValid(*image)) return PERR_INVALID_ARG;
  }
  // Without the resizer the picture is made or copied at one size, so both images must agree. With
  // it the sizes may differ, but the destination has to be semi-planar 4:2:0.
  if (!call.usesResizer()) return call.keepsSize() ? POK : PERR_INVALID_ARG;
  if (!PixelFormat_IsSemiPlanar420(call.destination.u32Format)) return PERR_UNSUPPORTED;
  // This tests the whole source, not the crop. ZEPH_CropResizeOutput falls back to the whole
  // picture when its rectangle is too small, and that fallback must be resizable.
  return ZEPH_CanResize(PlaneImage_Size(call.source), PlaneImage_Size(call.destination)) ? POK : PERR_INVALID_ARG;
}

/// A damaged blob only leaves the record empty, for the refocus to refuse.
Result ReadRecord(ProcessCall& call, const DisparityData& data) {
  return ZEPH_ExtractBlobMap(call.header, data, call.record) == PERR_NO_MEMORY ? PERR_NO_MEMORY : POK;
}

/// The picture is made at the size of the source and in the format of the destination. Where that is all there is to
/// do, it is made right in the destination; otherwise in the handle's working image.
Result ChooseCanvas(ProcessCall& call, PlaneImage& canvas) {
  canvas = call.destination;
  // The canvas must not share planes with the source, because AddEffect and Compose may copy the
  // source again after the canvas has been written.
  if (call.keepsSize() && !call.crops() && !call.inPlace()) return POK;
  OwnedImage& working = call.session.stVozirevOut;
  const PlaneImage model{call.destination.u32Format, call.source.i32Width, call.source.i32Height};
  // The working image stays in the handle between calls and is allocated anew only for another
  // format or size. Until it is written, it still holds the pixels of an earlier call.
  if (working.empty() || working.u32Format != model.u32Format || PlaneImage_Size(working) != PlaneImage_Size(model))
    RETURN_IF_FAILED(ZEPH_AllocImageLike(model, working));
  canvas = working;
  return POK;
}

void DumpInputs(const ProcessCall& call) {
  const DumpTarget target{call.dumpFolder, call.session.llInitTime};
  ZEPH_DumpCropSizeFile(target, call.session);
  ZEPH_DumpVozirevInputs(target, call.source, call.metadata, call.record.span(), call.param);
}

Result DoVozirev(ProcessCall& call, const PlaneImage& canvas) {
  const AutoPerfTimer timer(__func__);
  // ReadRecord passes a damaged blob on as POK, so this is where such a call, like one without a
  // blob, ends with PERR_INVALID_ARG.
  if (call.record.empty()) return PERR_INVALID_ARG;
  // The dump comes before a zero blur is raised to 1, so it shows the intensity that the capture
  // policy left.
  if (call.dumpFolder) DumpInputs(call);
  LogLevel1(" DoVozirev sdkVozirevParam.lBlurIntensity=: %d", call.param.lBlurIntensity);
  LogLevel2("VLMZPH_DoVozirev:: lBlurIntensity=%d ", call.param.lBlurIntensity);

  // No blur still runs the faintest refocus, so that the effects find a depth mask.
  const bool staysSharp = call.param.lBlurIntensity == 0;
  if (staysSharp) call.param.lBlurIntensity = 1;
  EngineContext* engine = call.session.hEnhancer.get();
  Result result = VLMZPH_DoVozirev(engine, call.record.data(), static_cast<int32_t>(call.record.size()), &call.source,
                                   &call.param, &canvas);
  // The source replaces the rendered pixels, while the engine keeps the mask of the faint refocus.
  // After a failed render nothing is copied and the render's result goes back.
  if (staysSharp && result == POK) result = VLMZPH_CopySourceToDest(*engine, call.source, canvas);
  LogLevel2("VLMZPH_DoVozirev nRet = %ld", result);
  return result;
}

// Sets both engine flags on every call, to zero as well, because the engine outlives the call and
// would otherwise render with the settings of the previous picture.
Result Refocus(ProcessCall& call, const PlaneImage& canvas) {
  EngineContext* engine = call.session.hEnhancer.get();
  const int32_t shineMode = call.header.isReduced(call.source);
  VLMZPH_SetShineMode(engine, shineMode);
  LogLevel2("VLMZPH_SetShineMode i32ShineMode = %d", shineMode);
  VLMZPH_SetZoomEffectFlag(engine, call.header.i32CaptureMode == kZoomCaptureMode);
  LogLevel2("DoVozirev:: lBlurIntensity=%d ", call.param.lBlurIntensity);
  return DoVozirev(call, canvas);
}

// The order of the cases matters. A crop needs the resizer even where the sizes match, so it comes
// first. After that, a shared first plane means that the picture was made right in the destination
// and nothing is left to do. The rest is a plain copy at equal size, or a resize.
Result TransferPicture(const ProcessCall& call, const PlaneImage& picture) {
  if (call.crops()) return ZEPH_CropResizeOutput(call.session, picture, call.destination, call.header);
  LogLevel2("VLMZPH_DoVozirev 3");
  if (picture.pPlane[0] == call.destination.pPlane[0]) return POK;
  if (!call.usesResizer()) return ZEPH_CopyImage(picture, call.destination);
  return VLMZPH_ResizeYUV420SP(call.session.hEnhancer.get(), &picture, &call.destination);
}

/// A resizer that ran out of memory may have written one plane only, so the source takes its place where it fits.
Result Compose(const ProcessCall& call, const PlaneImage& picture) {
  const Result result = TransferPicture(call, picture);
  // The caller still gets PERR_NO_MEMORY, even when the source has arrived in the destination.
  if (result == PERR_NO_MEMORY) VLMZPH_CopySourceToDest(*call.session.hEnhancer, call.source, call.destination);
  return result;
}

Result ComposeSource(ProcessCall& call) {
  LogLevel2("VLMZPH_DoVozirev 2");
  // Nothing on this path converts the format: the source itself, or a plain copy of it, goes to
  // the output step.
  if (call.source.u32Format != call.destination.u32Format) return PERR_UNSUPPORTED;
  if (!call.inPlace()) return Compose(call, call.source);
  // Resizing within the same planes would overwrite source pixels before they are read.
  // ChooseCanvas picks the working image for an in-place call, so the copy has memory of its own.
  PlaneImage copy;
  RETURN_IF_FAILED(ChooseCanvas(call, copy));
  RETURN_IF_FAILED(ZEPH_CopyImage(call.source, copy));
  return Compose(call, copy);
}

/// A failed effect leaves the source on the canvas.
Result AddEffect(ProcessCall& call, const PlaneImage& canvas) {
  const Result result = CatchAsResult(
      [&] { return SpinZoom_Process(call.session, call.header, call.source, canvas, call.record.span(), call.param); });
  if (result == POK) return POK;
  LogLevel2("SpinZoom_Process result = %ld", result);
  // The effect may have stopped halfway through the canvas. Compose still sends this replacement
  // on, and the effect's error is reported at the end.
  VLMZPH_CopySourceToDest(*call.session.hEnhancer, call.source, canvas);
  return result;
}

Result ComposeRefocused(ProcessCall& call) {
  PlaneImage canvas;
  RETURN_IF_FAILED(ChooseCanvas(call, canvas));
  // The effect engine is built while the refocus runs. This object lives until the function ends,
  // so the engine is released on every return from here on.
  EffectPreparation effectEngine(call.session);
  const Result refocused = Refocus(call, canvas);
  effectEngine.join();
  // PERR_NO_REFOCUS is the one failure that still leaves a picture to deliver; the others return
  // without composing.
  if (refocused != POK && refocused != PERR_NO_REFOCUS) return refocused;

  const bool addsEffect = ZEPH_WantsEffect(call.session) && (refocused == POK || !call.session.isStrongMode());
  const Result effect = addsEffect ? AddEffect(call, canvas) : Result{POK};
  const Result composed = Compose(call, canvas);
  // PERR_NO_REFOCUS promises a picture, so it gives way to a failure that left none.
  if (refocused != POK && composed != PERR_NO_MEMORY) return refocused;
  // A failed output outranks a failed effect. The effect's error shows only when the refocus and
  // the output both succeeded; after PERR_NO_REFOCUS it is dropped.
  return composed != POK ? composed : effect;
}

Result VLM_ZEPH_Process_Inter(VozirevSession& session, const DisparityData* data, const PlaneImage& source,
                              const VozirevTuneParam& tuning, const CaptureMetadata& metadata,
                              const PlaneImage& destination, const char* dumpFolder) {
  const AutoPerfTimer timer(__func__);
  LogLevel2("VLM_ZEPH_Process_Inter print main,dest");
  ProcessCall call{session, PlaneImage_WithPitches(source), PlaneImage_WithPitches(destination), metadata, dumpFolder};
  call.param = {metadata.ptFocus, tuning.lBlurIntensity};
  LogLevel2("VLM_ZEPH_Process_Inter:: lBlurIntensity=%d ", call.param.lBlurIntensity);
  LogLevel2("VLM_ZEPH_Process_Inter:: ptFocus[%d,%d] ", call.param.ptFocus.x, call.param.ptFocus.y);

  const bool hasBlob = DisparityData_HasBlob(data);
  // The header comes before CheckImages because its rectangle decides whether the resizer is
  // needed, and with that which formats and sizes are accepted.
  if (hasBlob) call.header = ZEPH_ParseBlobHeader(*data);
  RETURN_IF_FAILED(CheckImages(call));
  // With the refocus switched off the record is not extracted, so a damaged one does no harm
  // there, while the header still supplies the crop.
  if (hasBlob && call.refocuses()) RETURN_IF_FAILED(ReadRecord(call, *data));
  ZEPH_ApplyCaptureParam(session, call.header, call.param, call.source);
  return call.refocuses() ? ComposeRefocused(call) : ComposeSource(call);
}

// `data` is not tested here, as a call that skips the refocus needs no blob.
bool HasArguments(ZephHandle handle, const PlaneImage* source, const VozirevParam* param,
                  const PlaneImage* destination) {
  if (handle && source && param && destination) return true;
  LogLevel2("VLM_ZEPH_Process PNull == hEnhancer!!!");
  return false;
}

}  // namespace
}  // namespace zeph

using namespace zeph;

ZephResult VLM_ZEPH_Process(ZephHandle handle, const DisparityData* data, const PlaneImage* source,
                            const VozirevParam* param, PlaneImage* destination) {
  return Exported(__func__, [&]() -> Result {
    if (!HasArguments(handle, source, param, destination)) return PERR_INVALID_ARG;
    // The budget stays on, and so limits the handle's later depth computations.
    VLMZPH_SetCheckTime(handle->hEnhancer.get(), 1, kTimeBudgetMs);
    // Both records are replaced whole, so faces, hands or a scene mode left from an earlier call
    // fall back to their defaults.
    handle->stTuneParam = {.lBlurIntensity = param->lBlurIntensity};
    handle->stMetadata = {.ptFocus = param->ptFocus};
    const Result result =
        VLM_ZEPH_Process_Inter(*handle, data, *source, handle->stTuneParam, handle->stMetadata, *destination, nullptr);
    LogLevel1(" VLM_ZEPH_Process return vaklue=: %ld", result);
    return result;
  });
}

ZephResult VLM_ZEPH_ProcessAutoScale(ZephHandle handle, const DisparityData* data, const PlaneImage* source,
                                     const VozirevParam* param, PlaneImage* destination) {
  // The handle is written before VLM_ZEPH_Process makes its own check, so the arguments are tested
  // here as well.
  if (!HasArguments(handle, source, param, destination)) return PERR_INVALID_ARG;
  handle->bAutoScale = true;
  const Result result = VLM_ZEPH_Process(handle, data, source, param, destination);
  // The flag makes usesResizer() true. Left on, it would let later VLM_ZEPH_Process calls accept a
  // destination of another size.
  handle->bAutoScale = false;
  LogLevel1("VLM_ZEPH_ProcessAutoScale return value=: %ld", result);
  return result;
}

ZephResult VLM_ZEPH_SetProcessMode(ZephHandle handle, int32_t mode) {
  return ExportedOn(handle, __func__, [&]() -> Result {
    // The mode holds for all later calls until it is set again. Any number is stored, and
    // refocuses() asks only whether it is zero.
    handle->mProceeeMode = mode;
    LogLevel2("VLM_ZEPH_SetProcessMode mProceeeMode=%d", mode);
    return POK;
  });
}
