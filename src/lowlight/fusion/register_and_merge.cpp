/*
 * Aligns a burst of frames to its reference and fuses those that still overlap it well enough.
 * Registration fills one motion per frame, the border test picks the frames to keep, and frames
 * and motions are then thinned by the same index list so that they stay parallel. The merge runs
 * either at full size or on halved copies whose result is upscaled into `output`. The detail mask
 * and the valid rectangle go into `state` before the merge, which receives that state.
 */
#include "lowlight/fusion/register_and_merge.h"

#include "lowlight/common/pyr_down.h"
#include "lowlight/fusion/coverage.h"
#include "lowlight/fusion/detail_mask.h"
#include "lowlight/fusion/merge/merge.h"
#include "lowlight/fusion/pyr_down3.h"
#include "lowlight/fusion/registration/register_frames.h"
#include "lowlight/fusion/scale_mask.h"
#include "lowlight/fusion/upscale/edge_upscaler.h"
#include "lowlight/fusion/working_format.h"

namespace zeph {
namespace {

/// Whether half of the frame is a two-plane image with whole chroma again.
bool CanBeHalved(const PlaneImage& frame) {
  // Half the sides must still be even for 4:2:0: a width of 8 gives 4 with 2 chroma pairs, while 6
  // would give 3 and no whole number of pairs.
  return PixelFormat_IsSemiPlanar420(frame.u32Format) && frame.i32Width % 4 == 0 && frame.i32Height % 4 == 0;
}

Result AllocHalf(MemMgr* memory, const PlaneImage& full, OwnedImage& half) {
  return LowLight_AllocImage(memory, full.i32Width / 2, full.i32Height / 2, full.u32Format, half);
}

Result HalveFrame(MemMgr* memory, TaskPool* pool, const PlaneImage& frame, OwnedImage& half) {
  RETURN_IF_FAILED(AllocHalf(memory, frame, half));
  RETURN_IF_FAILED(Fusion_PyrDown3(memory, pool, PlaneImage_Plane(frame, 0), PlaneImage_Plane(half, 0)));
  // The chroma plane is filtered as two-byte pixels, so that its two interleaved components do not
  // mix.
  return LowLight_PyrDownWide(memory, pool, PlaneImage_Plane(frame, 1).as<Pixel2>(),
                              PlaneImage_Plane(half, 1).as<Pixel2>());
}

// Takes a copy, so the full-size motions of the caller stay as they are. The global model and
// every cell must be halved together, or they would describe different scales.
FusionMotion HalveMotion(FusionMotion motion) {
  motion.global = FusionHomography_Halve(motion.global);
  for (FusionHomography& cell : motion.cells) cell = FusionHomography_Halve(cell);
  return motion;
}

Result MergeAtHalfSize(MemMgr* memory, TaskPool* pool, const FusionMergeInput& full, const FusionState& state,
                       const PlaneImage& output) {
  // Owns the halved pixels that `frames` refers to, so it has to live until the merge is done. Its
  // fixed size limits the input to kLowLightMaxFrames frames.
  std::array<OwnedImage, kLowLightMaxFrames> storage;
  Vector<PlaneImage> frames;
  Vector<FusionMotion> motions;
  for (size_t index = 0; index < full.frames.size(); ++index) {
    RETURN_IF_FAILED(HalveFrame(memory, pool, full.frames[index], storage[index]));
    frames.push_back(storage[index]);
    motions.push_back(HalveMotion(full.motions[index]));
  }
  OwnedImage merged;
  RETURN_IF_FAILED(AllocHalf(memory, output, merged));
  Plane<uint8_t> mask;
  if (!full.foreMask.empty()) {
    RETURN_IF_FAILED(Fusion_ScaleMask(memory, pool, full.foreMask, PlaneImage_Size(merged), mask));
  }

  // Integer halves: a right side of 101 becomes 50. The grid, in contrast, is passed on as it was
  // found for the full size.
  const Rect valid{full.valid.left / 2, full.valid.top / 2, full.valid.right / 2, full.valid.bottom / 2};
  RETURN_IF_FAILED(
      Fusion_Merge(memory, pool, {frames, motions, full.grid, full.reference, valid, mask}, state, merged));
  return Fusion_EdgeUpscale(memory, &merged, &output);
}

template <typename T>
Vector<T> Pick(std::span<const T> all, std::span<const int> indices) {
  Vector<T> picked;
  picked.reserve(indices.size());
  for (const int index : indices) picked.push_back(all[index]);
  return picked;
}

}  // namespace

Result Fusion_RegisterAndMerge(MemMgr* memory, TaskPool* pool, std::span<const PlaneImage> frames, int reference,
                               ConstView<uint8_t> foreMask, FusionState& state, const PlaneImage& output) {
  const Size size = PlaneImage_Size(frames[0]);
  const int grid = Fusion_GridSize(size);
  Vector<FusionMotion> motions(frames.size());
  RETURN_IF_FAILED(Fusion_RegisterFrames(memory, pool, frames, reference, foreMask, state, motions));
  // Done before the early return below, so that the mask is also set when nothing is merged.
  RETURN_IF_FAILED(Fusion_StoreDetailMask(memory, pool, frames[reference], state.imgDetailMask));

  const auto [kept, valid] = Fusion_TestBorders(motions, reference, grid, size);
  state.rcValid = valid;
  if (kept.size() == 1) return Fusion_ConvertFrame(pool, frames[reference], output);

  const Vector<PlaneImage> keptFrames = Pick(frames, kept);
  const Vector<FusionMotion> keptMotions = Pick<FusionMotion>(motions, kept);
  // The reference's position among the kept frames: with frames 0, 2 and 3 kept, reference 2
  // becomes index 1. This relies on the border test keeping the reference itself.
  const auto keptReference = static_cast<int>(std::find(kept.begin(), kept.end(), reference) - kept.begin());
  const FusionMergeInput input{keptFrames, keptMotions, grid, keptReference, valid, foreMask};
  if (state.lStrongNoiseMethod != 0 && CanBeHalved(frames[0])) {
    return MergeAtHalfSize(memory, pool, input, state, output);
  }
  return Fusion_Merge(memory, pool, input, state, output);
}

}  // namespace zeph
