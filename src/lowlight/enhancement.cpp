// One enhancement run: the stages in their order.
#include "engine/image/plane_ops.h"
#include "lowlight/border_crop.h"
#include "lowlight/burst.h"
#include "lowlight/common/images.h"
#include "lowlight/common/plane_copy.h"
#include "lowlight/common/statistics.h"
#include "lowlight/enhancer.h"
#include "lowlight/fore_mask.h"
#include "lowlight/fusion/run.h"
#include "lowlight/fusion/state.h"
#include "lowlight/pre_filter.h"
#include "lowlight/reprocess/reprocess.h"
#include "lowlight/sharpen/sharpen.h"
#include "lowlight/tone/brighten.h"

namespace zeph {
namespace {

constexpr uint32_t kWorkers = 4;

// Holds references to the caller's objects, so it must not outlive the call. The settings are a
// copy of their own.
struct Run {
  LowLightContext& context;
  TaskPool* pool;
  const LowLightFrameList& frames;
  const PlaneImage& output;
  LowLightParam param;  ///< clamped
  FusionState fusion;   ///< without a fusion it reports no noise, no mask and no border

  // At intensity 0 the first frame is copied to the output instead of a merge.
  bool fuses() const { return param.lIntensity != 0; }

  /// Empty for a packed output, on which the luma stages do not work.
  View<uint8_t> luma() const {
    return LowLight_IsPackedFormat(output.u32Format) ? View<uint8_t>{} : PlaneImage_Plane(output, 0);
  }

  /// The luma of a frame other than `reference`, which is free once the frames have become one image.
  View<uint8_t> scratch(int64_t reference) const { return PlaneImage_Plane(*frames.frames[reference == 0 ? 1 : 0], 0); }
};

// With differing formats the output is taken to be 4:2:0 with U and V in the other order. The
// chroma is first copied as it is, then each byte pair is swapped within the output.
Result CopyFrame(TaskPool* pool, const PlaneImage& frame, const PlaneImage& output) {
  if (frame.u32Format == output.u32Format) return LowLight_CopyImage(output, frame);
  if (!PixelFormat_IsSemiPlanar420(frame.u32Format)) return PERR_UNSUPPORTED;
  PlaneImage_CopyPlanes(frame, output);
  ImageMat_SwapBytePairs(pool, PlaneImage_Plane(output, 1).as<Pixel2>());
  return POK;
}

// Works without a context or a pool. The caller's parameters are filled in before the copy, so
// they are set even if that fails.
Result PassThrough(LowLightParam* param, const LowLightFrameList& frames, const PlaneImage& output) {
  if (!LowLight_FitsOutput(*frames.frames[0], output)) return PERR_INVALID_ARG;
  if (param) {
    param->refImgNum = 0;
    param->lImgNum = static_cast<int32_t>(frames.count);
  }
  return CopyFrame(nullptr, *frames.frames[0], output);
}

Result Fuse(Run& run) {
  // The output's luma can be lent to the pre-filter only here, before Fusion_Run puts the picture
  // there.
  RETURN_IF_FAILED(LowLight_PreFilter(run.context.memory, run.pool, run.frames, run.param.lImagePreMethod_Y,
                                      run.param.lImagePreKernelSize_Y, run.luma()));
  RETURN_IF_FAILED(Fusion_InitState(&run.fusion));
  RETURN_IF_FAILED(Fusion_SetStateFromParam(&run.fusion, &run.param));
  return Fusion_Run(&run.context, run.pool, &run.frames, &run.output, &run.fusion);
}

/// A copy of the luma as it stands, if the re-processing will need it as its guide.
ConstView<uint8_t> KeepGuide(const Run& run) {
  // An empty view tells the re-processing that there is no guide; the copy is made only for the
  // guided filter at an intensity above 0.
  if (run.param.lReprocMethod_Y != kLumaByGuidedFilter || run.param.lReprocIntensity_Y == 0) return {};
  // This overwrites the luma of one of the caller's frames. That plane must stay untouched until
  // Reprocess has read the guide.
  const View<uint8_t> kept = run.scratch(run.fuses() ? run.fusion.refImgNum : 0);
  LowLight_CopyPlane(run.pool, run.luma(), kept);
  return kept;
}

/// The darkest scenes are brightened least, since their noise would show.
int64_t LightLevel(int intensity, LowLightSceneClass scene) {
  // An intensity of 50 becomes 80 in a normal scene, 70 in a dim one and stays 50 in a dark one.
  // Fractions are cut off.
  if (scene == LowLightSceneClass::kNormal) return static_cast<int64_t>(static_cast<float>(intensity) * 1.6f);
  return scene == LowLightSceneClass::kDim ? static_cast<int64_t>(intensity * 1.4) : intensity;
}

Result Brighten(const Run& run) {
  const LowLightParam& param = run.param;
  // Comes before the early return, so the context gets the histogram of this picture even when
  // nothing is brightened.
  LowLight_LumaHistogram(run.context, run.output);
  if (param.lLightIntensity == 0 && param.lSceneContrast == 0 && param.lSaturation == kLowLightNeutralSaturation)
    return POK;

  const LowLightSceneClass scene = LowLight_SceneClass(run.context.histogram);
  // The setting only switches the treatment of dark regions on or off; how it is done, 1 or 2,
  // follows from the scene.
  const int darkRegionMode = scene == LowLightSceneClass::kDark ? 2 : 1;
  const BrightenParam settings{.lLightLevel = LightLevel(param.lLightIntensity, scene),
                               .lSaturation = param.lSaturation,
                               .lSceneContrast = param.lSceneContrast,
                               .lBorderReduceRate = param.lBorderReduceRate,
                               .lDarkRegionMode = param.lDarkRegionMethod != 0 ? darkRegionMode : 0};
  const BrightenFrame frame = BrightenFrame_FromImage(run.output);
  const Result result = LowLight_Brighten(run.context.memory, run.pool, &frame, &settings);
  // An idle brightening counts as success, so that the later stages still run.
  return result == kBrightenNothingToDo ? Result{POK} : result;
}

Result Reprocess(const Run& run, ConstView<uint8_t> guide) {
  // Half the noise that the fusion reported, and so 0 without a fusion. Only the luma step uses
  // it.
  const int noise = SaturateCast<int>(run.fusion.fNoise * 0.5f);
  RETURN_IF_FAILED(LowLight_ReprocessY(run.context.memory, run.pool, run.output, guide, run.param, noise));
  return LowLight_ReprocessUV(run.context.memory, run.pool, run.output, run.param);
}

/// A merge of three or more frames is clean enough for a steeper scale.
LowLightSharpenParam ChooseSharpening(const LowLightParam& param, int mergedFrames) {
  // At intensity 10 this gives 16 + 4 * 8 = 48 for fewer than three merged frames and 60
  // otherwise. The two scales meet at 4, where both give 24. The first stops rising at intensity
  // 17, with 76.
  const int intensity = param.lSharpenIntensity;
  return {.amount = mergedFrames < 3 ? 16 + 4 * std::min(intensity - 2, 15) : 6 * intensity,
          .window = 12,
          .sigma = param.lIntensity > 5 ? 5 : 7,
          .limit = param.lIntensity < 3 ? 7 : 10};
}

Result Sharpen(const Run& run) {
  // Packed outputs have an empty luma view and are left unsharpened, without an error.
  if (run.param.lSharpenIntensity == 0 || run.luma().empty()) return POK;
  // The sharpening reads from a copy, since it writes its result into the output's luma. By now
  // the guide is no longer needed.
  const View<uint8_t> source = run.scratch(run.param.refImgNum);
  LowLight_CopyPlane(run.pool, run.luma(), source);
  return LowLight_Sharpen(run.context.memory, run.pool, source, run.luma(),
                          ChooseSharpening(run.param, run.fusion.lMergedNum),
                          PlaneImage_Plane(run.fusion.imgDetailMask, 0));
}

Result CropBorder(const Run& run) {
  if (run.param.lBorderProcMethod == 0) return POK;
  // The valid rectangle comes from the fusion, so this stage must run after it. It too borrows a
  // frame's luma as scratch.
  return LowLight_CropBorder(run.context.memory, run.pool, run.output, run.fusion.rcValid,
                             run.scratch(run.param.refImgNum));
}

// The order matters: each stage works on the output as the one before left it, and the first
// failure ends the run, except in the sharpening.
Result RunStages(Run& run, LowLightParam* asked) {
  RETURN_IF_FAILED(run.fuses() ? Fuse(run) : CopyFrame(run.pool, *run.frames.frames[0], run.output));
  // Reported at once, so the caller learns the reference frame even if a later stage fails.
  // Without a fusion the field is not written.
  if (run.fuses() && asked) asked->refImgNum = static_cast<int32_t>(run.fusion.refImgNum);

  // Must come before Brighten, so that the guide shows the luma as it was before brightening.
  const ConstView<uint8_t> guide = KeepGuide(run);
  RETURN_IF_FAILED(Brighten(run));
  RETURN_IF_FAILED(Reprocess(run, guide));
  const Result sharpened = Sharpen(run);  // an unsharpened picture is still worth finishing
  RETURN_IF_FAILED(CropBorder(run));
  // A failed crop is reported in place of a failed sharpening, as it returns first.
  return sharpened;
}

}  // namespace

Result BASE_VNS_Enhancement(LowLightContext* context, LowLightParam* param, const LowLightFrameList* frames,
                            const PlaneImage* output) {
  if (!context) return PERR_INVALID_ARG;
  // Noted rather than refused at once, because small images are passed through even with a foreign
  // context.
  const bool isOurs = context->tag == kLowLightContextTag;
  // Runs on every return from here on, including errors and the pass-through, so a fore mask
  // serves one call at most.
  const ScopeExit useUpMask([&] {
    if (isOurs) LowLight_ReleaseForeMask(*context);
  });
  if (!frames || !output) return PERR_INVALID_ARG;
  // Has to succeed before the first frame is looked at below.
  RETURN_IF_FAILED(LowLight_CheckFrameList(*frames, *output));

  const PlaneImage& first = *frames->frames[0];
  if (std::min(first.i32Width, first.i32Height) < kLowLightMinSide) return PassThrough(param, *frames, *output);
  if (!isOurs || !LowLight_IsBurst(*frames, *output)) return PERR_INVALID_ARG;
  // Stored only when the burst is accepted; a refused or passed-through call leaves the context's
  // format and size as they were.
  context->format = first.u32Format;
  context->size = PlaneImage_Size(first);

  // The pool lives for this one call and is released on return, after the stages have finished.
  const Owned<TaskPool> pool = TaskPool_CreateOwned(kWorkers, context->memory);
  if (!pool) return PERR_BAD_STATE;
  return CatchAsResult([&] {
    // Null parameters stand for the defaults. The stages see only the clamped copy; the caller's
    // own structure is passed on just to receive the reference frame.
    const LowLightParam clamped =
        LowLight_ClampParam(param ? *param : LowLightParam{}, static_cast<int>(frames->count));
    Run run{*context, pool.get(), *frames, *output, clamped};
    return RunStages(run, param);
  });
}

}  // namespace zeph
