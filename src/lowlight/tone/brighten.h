// The brightening stage: a locally adaptive gain that lifts luma toward a target level and scales chroma with it.
#pragma once

#include "base/task_pool.h"
#include "lowlight/common/param.h"
#include "lowlight/tone/brighten_frame.h"

namespace zeph {

/// The settings and the picture call for no change; the output holds the input.
inline constexpr Result kBrightenNothingToDo = -99;

/// The progress function asked to stop; the rows done so far stay brightened.
inline constexpr Result kBrightenAborted = 6;

inline constexpr int kBrightenMaxRegions = 3;

/// A new block holds the defaults. The stage clamps each value to its range.
struct BrightenParam {
  int64_t lLightLevel = 0;                                       ///< strength, 0..200
  int64_t lBaseDecay = 80;                                       ///< 10..90; less gives a smoother base map
  int64_t lSaturation = kLowLightNeutralSaturation;              ///< 16..48
  int64_t lSceneContrast = 0;                                    ///< -64..64; only positive values stretch
  int64_t lBorderReduceRate = kLowLightDefaultBorderReduceRate;  ///< percent of the extra gain that the corners lose
  int64_t lBrightLimit = 128;   ///< the mean luma from which only a frame with two strong peaks is brightened
  int64_t lDarkRegionMode = 1;  ///< attenuation in the darkest regions: 0 none, 1 linear, 2 curved
  int64_t lReserved = 0;
  int64_t lRegionCount = 0;  ///< regions whose brightness counts more than the frame's
  std::array<Rect, kBrightenMaxRegions> rcRegion{};
};

struct BrightenProgress {
  /// Called on the stage's thread; a nonzero answer stops the stage.
  int64_t (*function)(int64_t percent, void* reserved, void* userData) = nullptr;
  void* userData = nullptr;

  Result report(int64_t percent) const {
    return function && function(percent, nullptr, userData) != 0 ? kBrightenAborted : Result{POK};
  }
};

/// PERR_INVALID_ARG for null.
Result LowLight_GetBrightenDefaults(BrightenParam* param);

/// Brightens `frame` into `out`, which has its size and kind, or in place when that is null. Without `param` the
/// strength is 20 and nothing is attenuated. `wholeFrame` false analyses a reduced copy and may stretch the levels.
///
/// Frames with chroma need an even width, those with 4:2:0 chroma an even height too, and all need at least 4 columns
/// (else PERR_INVALID_ARG). Kinds without a worker give PERR_UNSUPPORTED. After PERR_NO_MEMORY no pixel has been
/// brightened.
Result LowLight_BrightenImage(MemMgr* memory, TaskPool* pool, const BrightenFrame* frame, const BrightenParam* param,
                              const BrightenFrame* out, bool wholeFrame, BrightenProgress progress = {});

inline Result LowLight_Brighten(MemMgr* memory, TaskPool* pool, const BrightenFrame* frame, const BrightenParam* param,
                                const BrightenFrame* out = nullptr, BrightenProgress progress = {}) {
  return LowLight_BrightenImage(memory, pool, frame, param, out, true, progress);
}

}  // namespace zeph
