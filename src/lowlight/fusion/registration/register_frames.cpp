/*
 * Registers frames against one reference. The reference is prepared once, the other frames'
 * pyramids are laid out, and parallel tasks then track and fit frame after frame with a registrar
 * that they only read. Each frame has its own pyramid and motion record, so the tasks share no
 * results, only the atomic counter that hands out indices.
 */
#include "lowlight/fusion/registration/register_frames.h"

#include <atomic>
#include <cmath>

#include "base/bands.h"
#include "lowlight/fusion/registration/model_fit.h"
#include "lowlight/fusion/registration/tracker.h"

namespace zeph {
namespace {

constexpr int kMaxFrameTasks = 8;
constexpr int kThreadsPerFrame = 4;

struct FrameRegistrar {
  RegTracker tracker;
  RegModelFit fit;
};

/// Fails only for want of memory: a frame without a model keeps the identity.
Result FrameRegistrar_RegisterFrame(const FrameRegistrar& registrar, TaskPool* pool, const PlaneImage& frame,
                                    LkPyramid& pyramid, FusionMotion& motion) {
  RegPairs pairs;
  RETURN_IF_FAILED(RegTracker_TrackFrame(registrar.tracker, pool, frame, pyramid, pairs));
  const Result result = RegModelFit_Fit(registrar.fit, pool, std::move(pairs), motion);
  // Other failures are not passed on: the motion is then unchanged, and one unusable frame does
  // not stop the rest.
  if (result == PERR_NO_MEMORY) return result;
  for (FusionHomography& cell : motion.cells) {
    // Elements 2 and 5 are the x and y shifts. One beyond the limit resets that cell alone.
    if (std::abs(cell[2]) > kMaxTranslation || std::abs(cell[5]) > kMaxTranslation) cell = kFusionIdentity;
  }
  return POK;
}

Result Fusion_BuildFramePyramids(MemMgr* memory, Size size, int scale, int count, int reference, FusionState& state) {
  for (int index = 0; index < count; ++index) {
    if (index != reference) RETURN_IF_FAILED(Lk_LayOutPyramid(memory, size, scale, state.vecFrameData[index]));
  }
  return POK;
}

}  // namespace

Result Fusion_RegisterFrames(MemMgr* memory, TaskPool* pool, std::span<const PlaneImage> frames, int reference,
                             ConstView<uint8_t> foreMask, FusionState& state, std::span<FusionMotion> motions) {
  // Declared first so that each return frees the pyramids, whose views look into the caller's
  // frames.
  const ScopeExit releasePyramids([&] { state.vecFrameData = {}; });
  const auto count = static_cast<int>(frames.size());
  const Size size = PlaneImage_Size(frames[0]);
  const bool isLarge = Fusion_IsLargeFrame(size);
  if (!foreMask.empty() && !isLarge) return PERR_INVALID_ARG;
  if (isLarge) state.lRegMode = kLkQuarterScale;

  FrameRegistrar registrar;
  registrar.tracker.scale = isLarge ? kLkQuarterScale : 1;
  registrar.fit = {.frame = size, .mask = foreMask, .flags = Fusion_MaskCoverage(pool, foreMask)};
  // The scale and the mask's flags must be set by now, since preparation reads both.
  RETURN_IF_FAILED(
      RegTracker_PrepareReference(registrar.tracker, memory, pool, frames[reference], foreMask, registrar.fit.flags));
  RETURN_IF_FAILED(Fusion_BuildFramePyramids(memory, size, registrar.tracker.scale, count, reference, state));

  // The frame tasks occupy the caller's pool, so each needs another for its own work.
  const int tasks = std::min(count - 1, kMaxFrameTasks);
  std::array<Owned<TaskPool>, kMaxFrameTasks> pools;
  for (int task = 0; task < tasks; ++task) {
    pools[task] = TaskPool_CreateOwned(kThreadsPerFrame, memory);
    if (!pools[task]) return PERR_BAD_STATE;
  }
  std::atomic<int> unclaimed = 0;
  return RunTasks(pool, tasks, [&](int task) -> Result {
    // The post-increment gives each index to one task, so a slow frame holds up only the task that
    // took it.
    for (int index = unclaimed++; index < count; index = unclaimed++) {
      if (index == reference) continue;
      RETURN_IF_FAILED(FrameRegistrar_RegisterFrame(registrar, pools[task].get(), frames[index],
                                                    state.vecFrameData[index], motions[index]));
    }
    return POK;
  });
}

}  // namespace zeph
