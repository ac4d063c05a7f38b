/*
 * Checks the request, builds the weight tables once and then lets several tasks share the tiles of
 * the output. The tasks draw tile numbers from one atomic counter and work in a workspace of their
 * own, while the job and its tables are shared by reference. The check has to come first, since
 * the later steps use the first frame and the sizes as they stand.
 */
#include "lowlight/fusion/merge/merge.h"

#include <atomic>

#include "base/bands.h"
#include "lowlight/fusion/merge/tile_merge.h"

namespace zeph {
namespace {

constexpr int kMaxTasks = 8;
constexpr int kMinSide = 2 * kMergeTileMultiple;

bool IsMergeable(const PlaneImage& image) {
  return PlaneImage_IsValid(image) && image.i32Width % 2 == 0 && image.i32Height % 2 == 0 &&
         std::min(image.i32Width, image.i32Height) >= kMinSide;
}

Result CheckArguments(const FusionMergeInput& input, const PlaneImage& output) {
  const bool interleaved = PixelFormat_IsSemiPlanar420(output.u32Format);
  if (!interleaved && output.u32Format != PIXEL_I420) return PERR_UNSUPPORTED;
  // An empty list of frames fails here as well, since no reference is both at least 0 and below 0;
  // the access to frames[0] relies on that.
  if (input.frames.size() > kLowLightMaxFrames || input.motions.size() < input.frames.size() || input.reference < 0 ||
      input.reference >= std::ssize(input.frames) || input.grid < 1 || input.grid > kFusionGrid) {
    return PERR_INVALID_ARG;
  }
  const PlaneImage& first = input.frames[0];
  const auto fits = [&](const PlaneImage& frame) {
    return IsMergeable(frame) && frame.u32Format == first.u32Format && PlaneImage_Size(frame) == PlaneImage_Size(first);
  };
  const auto covers = [&](ConstView<uint8_t> map) {
    return map.empty() || (map.width >= output.i32Width && map.height >= output.i32Height);
  };
  // The output may be NV12 for NV21 frames or the reverse, whereas the frames must agree on one
  // format exactly.
  const bool sameLayout = interleaved ? PixelFormat_IsSemiPlanar420(first.u32Format) : first.u32Format == PIXEL_I420;
  const bool sound = sameLayout && IsMergeable(output) && std::all_of(input.frames.begin(), input.frames.end(), fits) &&
                     covers(input.foreMask) && covers(input.weightMap);
  return sound ? POK : PERR_INVALID_ARG;
}

Result Fusion_MergeTileTask(MemMgr* memory, const MergeJob& job, std::atomic<int>& nextTile) {
  MergeWorkspace workspace;
  RETURN_IF_FAILED(Fusion_AllocTaskBuffers(memory, job, workspace));
  // The increment is atomic, so no two tasks get the same tile, and a task ends at its first
  // number past the last tile.
  for (int index = nextTile++; index < job.tiling.count(); index = nextTile++) {
    RETURN_IF_FAILED(Fusion_MergeTile(job, job.tiling.tile(index), workspace));
  }
  return POK;
}

}  // namespace

Result Fusion_Merge(MemMgr* memory, TaskPool* pool, const FusionMergeInput& input, const FusionState& state,
                    const PlaneImage& output) {
  RETURN_IF_FAILED(CheckArguments(input, output));
  const int depth = Clamp(state.lLayerNum, 0, kMergeMaxDepth);
  Buffer<MergeWeightTables> tables;
  RETURN_IF_FAILED(tables.allocate(1, memory));
  Fusion_BuildLevelTables(tables[0], state.fNoise, std::max(state.lLayerNum, 0));
  // The last field can be true only for NV12 against NV21, as CheckArguments rejects other
  // mixtures.
  const MergeJob job{input,
                     state,
                     tables[0],
                     depth,
                     MergeTiling(PlaneImage_Size(output), depth),
                     MergeImage_From(output),
                     output.u32Format != input.frames[0].u32Format};

  // A tile comes out the same whichever task takes it, so there is one task, and one workspace, for each worker.
  const int workers = pool ? static_cast<int>(TaskPool_GetThreadCount(pool)) : 1;
  // The tasks hold references to this counter, the job and the tables, so all three must outlive
  // the last task.
  std::atomic<int> nextTile = 0;
  return RunTasks(pool, std::min({workers, kMaxTasks, job.tiling.count()}),
                  [&](int) { return Fusion_MergeTileTask(memory, job, nextTile); });
}

}  // namespace zeph
