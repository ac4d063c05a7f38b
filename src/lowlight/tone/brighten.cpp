/*
 * Runs the brightening from checked input to finished picture. The settings are clamped into a
 * ToneState, the analysis of the input completes it, and the border, dark region and gain tables
 * are built from the results. The input is copied to the output before a worker chosen by the
 * frame's kind changes the pixels there, so the workers only ever deal with one frame.
 */
#include "lowlight/tone/brighten.h"

#include "base/numeric.h"
#include "lowlight/tone/tone_analysis.h"
#include "lowlight/tone/workers.h"

namespace zeph {
namespace {

constexpr double kLightLevelsPerFactor = 20;
constexpr float kUnattenuatedRadius = 0.7f;
// Level 20 is a light factor of 1 before the dark percentage scales it.
constexpr BrightenParam kWithoutParam{.lLightLevel = 20, .lBorderReduceRate = 0, .lDarkRegionMode = 0};

bool IsUsable(const BrightenFrame& frame) {
  if (!PlaneImage_IsValid(BrightenFrame_AsImage(frame))) return false;
  switch (frame.kind) {
    case BrightenKind::kBgr:
      return true;
    case BrightenKind::kOneByte:
      return frame.width % 8 == 0 && frame.height % 2 == 0;
    case BrightenKind::kPackedAlt:
    case BrightenKind::kYuyv:
    case BrightenKind::kSp422:
    case BrightenKind::kI422:
      return frame.width % 2 == 0;
    default:
      return frame.width % 2 == 0 && frame.height % 2 == 0;
  }
}

void TakeSettings(const BrightenParam& param, ToneState& tone) {
  // Clamping in 64 bits before narrowing keeps huge values from wrapping into the range: 2^32 + 50
  // as a border rate becomes 100, not 50.
  const auto limited = [](int64_t value, int low, int high) { return static_cast<int>(Clamp(value, low, high)); };
  tone.lBaseDecay = limited(param.lBaseDecay, 10, 90);
  tone.lSaturation = limited(param.lSaturation, kLowLightMinSaturation, kLowLightMaxSaturation);
  tone.lContrast = kToneNeutralContrast + limited(param.lSceneContrast, -64, 64);
  tone.lBorderReduceRate = limited(param.lBorderReduceRate, 0, 100);
  tone.lBrightLimit = limited(param.lBrightLimit, 0, 255);
  tone.lDarkRegionMode = limited(param.lDarkRegionMode, 0, 2);
  tone.lRegionCount = limited(param.lRegionCount, 0, kBrightenMaxRegions);
  tone.rcRegion = param.rcRegion;
}

Result RunWorker(const BrightenJob& job) {
  switch (job.frame.kind) {
    case BrightenKind::kNv12:
    case BrightenKind::kNv21:
      return LowLight_BrightenNV(job);
    case BrightenKind::kSp422:
      return LowLight_BrightenSP422(job);
    case BrightenKind::kI420:
      return LowLight_BrightenI420(job);
    case BrightenKind::kI422:
      return LowLight_BrightenI422(job);
    case BrightenKind::kYuyv:
      return LowLight_BrightenYUYV(job);
    case BrightenKind::kPackedAlt:
      return LowLight_BrightenPackedAlt(job);
    case BrightenKind::kBgr:
      return LowLight_BrightenBGR(job);
    // One-byte frames pass IsUsable but end here, after the copy to the output. With strength 0
    // and neutral settings they never get this far and yield kBrightenNothingToDo.
    default:
      return PERR_UNSUPPORTED;
  }
}

}  // namespace

Result LowLight_GetBrightenDefaults(BrightenParam* param) {
  if (!param) return PERR_INVALID_ARG;
  *param = {};
  return POK;
}

Result LowLight_BrightenImage(MemMgr* memory, TaskPool* pool, const BrightenFrame* frame, const BrightenParam* param,
                              const BrightenFrame* out, bool wholeFrame, BrightenProgress progress) {
  if (!frame) return PERR_INVALID_ARG;
  if (!out) out = frame;
  if (!param) param = &kWithoutParam;
  if (out->size() != frame->size() || out->kind != frame->kind) return PERR_INVALID_ARG;
  if (!IsUsable(*frame) || !IsUsable(*out)) return PERR_INVALID_ARG;

  ToneState tone;
  TakeSettings(*param, tone);
  // This must follow TakeSettings, whose values it finds in the state, and precede the light
  // factor, which needs lDarkPercent; TakeSettings does not set that field.
  RETURN_IF_FAILED(LowLight_AnalyseTone(memory, *frame, tone, wholeFrame));
  LowLight_BuildBorderWeightTable(frame->size(), tone.borderWeights, true, kUnattenuatedRadius,
                                  static_cast<float>(tone.lBorderReduceRate * 0.01));
  LowLight_BuildDarkRegionTable(tone);
  // Level 30 with an lDarkPercent of 50 gives 1.5 * 0.5 = 0.75. A level of 0 or less gives exactly
  // 0, which the test for nothing to do relies on.
  const double lightFactor = static_cast<double>(Clamp<int64_t>(param->lLightLevel, 0, 200)) / kLightLevelsPerFactor *
                             (static_cast<float>(tone.lDarkPercent) / 100);

  // The copy comes before the early return, because the output must hold the picture even when
  // nothing is brightened.
  PlaneImage_CopyPlanes(BrightenFrame_AsImage(*frame), BrightenFrame_AsImage(*out));
  if (lightFactor == 0 && tone.hasNeutralSettings()) {
    // A request to stop takes precedence over kBrightenNothingToDo.
    RETURN_IF_FAILED(progress.report(100));
    return kBrightenNothingToDo;
  }

  ToneGainTable gains;
  RETURN_IF_FAILED(LowLight_BuildGainTable(memory, lightFactor, gains));
  RETURN_IF_FAILED(progress.report(10));
  RETURN_IF_FAILED(RunWorker({memory, pool, *out, tone, gains.centre(), progress}));
  return progress.report(100);
}

}  // namespace zeph
