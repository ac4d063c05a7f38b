/*
 * Turns a burst of frames into one picture. Settings are derived first, then a reference is found,
 * the noise level is set, and frames are selected; a single survivor is denoised, while several
 * are merged and may be post-filtered. The steps communicate through the shared FusionState, each
 * reading what earlier ones wrote, so their order matters. Frames in another format take a detour
 * through converted copies and the result is converted back at the end.
 */
#include "lowlight/fusion/run.h"

#include "lowlight/common/plane_copy.h"
#include "lowlight/denoise/multi_scale_denoise.h"
#include "lowlight/fusion/detail_mask.h"
#include "lowlight/fusion/frame_selection.h"
#include "lowlight/fusion/noise_estimate.h"
#include "lowlight/fusion/post_filter.h"
#include "lowlight/fusion/register_and_merge.h"
#include "lowlight/fusion/scale_mask.h"
#include "lowlight/fusion/working_format.h"

namespace zeph {
namespace {

/// The post-filter runs above this noise variance, and with fewer than this many frames.
constexpr float kPostFilterNoise = 100;
constexpr int kPostFilterFrames = 3;
constexpr int kPostFilterCap = 10;  ///< grey levels

constexpr double kSingleFrameStrength = 0.8;  ///< of the noise value

/// Frames and output are 4:2:0 here.
struct FusionJob {
  const LowLightContext& context;
  TaskPool* pool;
  std::span<const PlaneImage> frames;
  const PlaneImage& output;
  FusionState& state;
};

Result FindReference(const FusionJob& job, FusionChoice& choice) {
  const auto named = static_cast<int32_t>(job.state.refImgNum);
  // A reference named by the caller skips the scoring of frames altogether. Otherwise the
  // out-of-range value is replaced by 0 before the choice, so no later step indexes with it.
  if (named >= 0 && named < std::ssize(job.frames)) {
    choice = {.reference = named};
    return POK;
  }
  job.state.refImgNum = 0;
  return Fusion_ChooseReference(job.pool, job.frames, job.state, choice);
}

Result FindNoise(const FusionJob& job, const PlaneImage& reference) {
  FusionState& state = job.state;
  // The intensity was already limited to -1..6 by Fusion_DeriveSettings, so anything but the
  // estimate marker is a valid table strength.
  if (state.lIntensity != kFusionEstimateNoise) {
    state.fNoise = Fusion_NoiseOfIntensity(state.lIntensity);
    return POK;
  }
  float estimate = 0;
  const Result result =
      Fusion_EstimateNoise(job.context.memory, job.pool, PlaneImage_Plane(reference, 0), estimate, state.fLevelNoise);
  // Set even when the measurement fails, in which case the caller stops on the returned result.
  state.fNoise = Fusion_NoiseOfEstimate(estimate);
  return result;
}

Result DenoiseSingleFrame(const FusionJob& job, const PlaneImage& frame) {
  const Size size = PlaneImage_Size(job.output);
  job.state.rcValid = {0, 0, size.width, size.height};
  // The mask is built from the input frame, before denoising changes the picture in the output.
  RETURN_IF_FAILED(Fusion_StoreDetailMask(job.context.memory, job.pool, frame, job.state.imgDetailMask));
  RETURN_IF_FAILED(Fusion_ConvertFrame(job.pool, frame, job.output));
  // A noise value of 45, as intensity 4 gives, becomes a strength of 36 for both strength
  // arguments.
  const auto strength = static_cast<float>(kSingleFrameStrength * SaturateCast<int>(job.state.fNoise));
  return LowLight_MultiScaleDenoise(job.context.memory, job.pool, job.output, nullptr, LowLight_DenoiseInnerRect(size),
                                    true, strength, strength);
}

Result RestoreDetail(const FusionJob& job, View<uint8_t> scratch) {
  FusionState& state = job.state;
  state.lDetailSigma = Clamp(state.lDetailSigma, 0, 255);
  // Both conditions must hold to skip the filter. The strength table ends at exactly 100, which is
  // not above the limit, so with three or more merged frames only a measured noise can trigger it.
  if (state.fNoise <= kPostFilterNoise && state.lMergedNum >= kPostFilterFrames) return POK;
  const View<uint8_t> luma = PlaneImage_Plane(job.output, 0);
  RETURN_IF_FAILED(Fusion_PostFilter(job.context.memory, job.pool, luma, scratch, state.lDetailGain, state.lDetailSigma,
                                     kPostFilterCap));
  // The filter writes to the scratch plane, so its result has to be copied back into the output
  // luma.
  LowLight_CopyPlane(job.pool, scratch, luma);
  return POK;
}

Result MergeFrames(const FusionJob& job, const FusionSelection& selection) {
  const OwnedImage& storedMask = job.context.foreMask;
  if (!storedMask.empty() && storedMask.u32Format != PIXEL_GRAY) return PERR_UNSUPPORTED;
  ConstView<uint8_t> mask = storedMask.empty() ? View<uint8_t>{} : PlaneImage_Plane(storedMask, 0);
  // Declared outside the block below because `mask` may view its memory until the merge is done.
  Plane<uint8_t> scaledMask;
  if (!mask.empty() && mask.size() != PlaneImage_Size(job.output)) {
    RETURN_IF_FAILED(Fusion_ScaleMask(job.context.memory, job.pool, mask, PlaneImage_Size(job.output), scaledMask));
    mask = scaledMask;
  }

  Vector<PlaneImage> selected;
  // From here on the merge counts frames by their place in `selected`, which is also what
  // selection.reference refers to.
  for (const int index : selection.frames) selected.push_back(job.frames[index]);
  RETURN_IF_FAILED(Fusion_RegisterAndMerge(job.context.memory, job.pool, selected, selection.reference, mask, job.state,
                                           job.output));
  // The post-filter's scratch is the luma of a merged frame other than the reference: frame 0, or
  // frame 1 if 0 is the reference. At least two frames exist here, since a single one goes to
  // DenoiseSingleFrame. The frame's luma may be overwritten because the merge has already finished
  // with it.
  return RestoreDetail(job, PlaneImage_Plane(selected[selection.reference == 0 ? 1 : 0], 0));
}

Result Fusion_Process(const FusionJob& job) {
  FusionState& state = job.state;
  std::fill_n(state.lFrameUsed.begin(), job.frames.size(), 1);
  FusionChoice choice;
  RETURN_IF_FAILED(FindReference(job, choice));
  state.refImgNum = choice.reference;
  RETURN_IF_FAILED(FindNoise(job, job.frames[choice.reference]));

  const FusionSelection selection = Fusion_SelectFrames(state, static_cast<int>(job.frames.size()), choice);
  // Translates the reference's place among the selected frames back to its index in the burst:
  // with frames {0, 2, 3} kept and reference 1, refImgNum becomes 2.
  state.refImgNum = selection.frames[selection.reference];
  state.lImgNum = state.lMergedNum = static_cast<int32_t>(selection.frames.size());
  return state.lMergedNum == 1 ? DenoiseSingleFrame(job, job.frames[state.refImgNum]) : MergeFrames(job, selection);
}

/// 4:2:2 frames are fused as two-plane 4:2:0 copies.
Result ProcessCopies(const FusionJob& job) {
  const Size size = PlaneImage_Size(job.output);
  // Owns the converted frames, so it must outlive the Fusion_Process call that reads them through
  // `copies`.
  std::array<OwnedImage, kLowLightMaxFrames> storage;
  Vector<PlaneImage> copies;
  for (const PlaneImage& frame : job.frames) {
    // `copies` grows only after a successful conversion, so its size is the next unused slot.
    OwnedImage& copy = storage[copies.size()];
    RETURN_IF_FAILED(Fusion_AllocWorkingImage(job.context.memory, size, copy));
    RETURN_IF_FAILED(Fusion_ConvertFrame(job.pool, frame, copy));
    copies.push_back(copy);
  }
  OwnedImage fused;
  RETURN_IF_FAILED(Fusion_AllocWorkingImage(job.context.memory, size, fused));
  // Same state as the caller's, but with the copies as input and `fused` as output, so the results
  // land directly in the caller's record.
  RETURN_IF_FAILED(Fusion_Process({job.context, job.pool, copies, fused, job.state}));
  job.state.rcValid = Rect_Clip(job.state.rcValid, size);
  return Fusion_ConvertFrame(job.pool, fused, job.output);
}

}  // namespace

Result Fusion_Run(const LowLightContext* context, TaskPool* pool, const LowLightFrameList* frames,
                  const PlaneImage* output, FusionState* state) {
  // An empty list is refused here because burst[0] decides the path below.
  if (!context || !frames || !output || !state || frames->span().empty()) return PERR_INVALID_ARG;
  return CatchAsResult([&] {
    Vector<PlaneImage> burst;
    for (const PlaneImage* frame : frames->span()) burst.push_back(*frame);
    // Must come before the job runs: FindNoise compares the limited intensity, so that a setting
    // of -5 also asks for a measurement and 9 acts as 6.
    Fusion_DeriveSettings(*state, static_cast<int>(burst.size()));
    const FusionJob job{*context, pool, burst, *output, *state};
    return Fusion_IsWorkingFormat(burst[0].u32Format) ? Fusion_Process(job) : ProcessCopies(job);
  });
}

}  // namespace zeph
