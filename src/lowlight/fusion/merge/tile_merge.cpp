/*
 * Merges the frames of one tile, working from small images up to full size. The frames are placed
 * at level 0 and reduced level by level; then the coarsest level is merged, and its change
 * corrects the reference of the next finer one, and so on until level 0 writes to the output. The
 * levels share the workspace's `merged` and `updated` images, so the order of steps matters: a
 * change has to be applied before the next merge overwrites `merged`. Fusion_AllocTaskBuffers must
 * have succeeded before Fusion_MergeTile runs.
 */
#include "lowlight/fusion/merge/tile_merge.h"

#include "lowlight/fusion/merge/border_smoothing.h"
#include "lowlight/fusion/merge/placement.h"
#include "lowlight/fusion/merge/pyramid.h"

namespace zeph {
namespace {

constexpr int kFirstCoarseLevel = 2;
constexpr int kFinePadding = kMergePaddingBlocks * kMergeFineBlock;
constexpr int kCoarsePadding = kMergePaddingBlocks * kMergeCoarseBlock;

/// One level of every frame.
struct LevelImages {
  std::array<MergeImage, kLowLightMaxFrames> images;
  size_t count = 0;

  std::span<MergeImage> span() { return {images.data(), count}; }
};

Size LevelSize(Size size, int level) { return {size.width >> level, size.height >> level}; }

// The images refer to the workspace's pixels, but the array is the caller's own. Replacing an
// entry, as is done for a corrected reference, leaves the pyramid as it was.
LevelImages ImagesOfLevel(const MergeJob& job, const MergeTile& tile, const MergeWorkspace& workspace, int level) {
  LevelImages frames{{}, job.input.frames.size()};
  for (size_t frame = 0; frame < frames.count; ++frame) {
    frames.images[frame] = workspace.pyramids[level][frame].image(LevelSize(Merge_SizeOf(tile.region), level));
  }
  return frames;
}

MergeChromaMode ChromaMode(const FusionState& state) {
  return {state.lStrongNoiseMethod != 1, state.lImagePreMethod_UV == 1 ? state.lImagePreKernelSize_UV : 0};
}

void BuildPyramids(const MergeJob& job, const MergeTile& tile, MergeWorkspace& workspace) {
  // Levels must be built in ascending order, since each is reduced from the one before. `updated`
  // is free as a spare image here because no reference has been corrected yet.
  for (int level = 1; level <= job.depth; ++level) {
    const LevelImages fine = ImagesOfLevel(job, tile, workspace, level - 1);
    const LevelImages coarse = ImagesOfLevel(job, tile, workspace, level);
    for (size_t frame = 0; frame < fine.count; ++frame) {
      Fusion_PyrDownFrame(fine.images[frame], coarse.images[frame], level, ChromaMode(job.state),
                          workspace.updated.image(coarse.images[frame].size()), workspace.levels.rowBuffer.data());
    }
  }
}

/// Merges a level above 0 into the workspace, and returns the change against `original`.
MergeChange<MergeImage> MergeReducedLevel(const MergeJob& job, const MergeTile& tile, int level, LevelImages& frames,
                                          const MergeImage& original, MergeWorkspace& workspace) {
  const bool coarse = level >= kFirstCoarseLevel;
  const MergeMargins padding = MergeMargins::all(coarse ? kCoarsePadding : kFinePadding);
  const MergeLevel inputs{frames.span(), job.input.reference, padding, job.tables[level]};
  const Rect inner = padding.inner(original.size());
  const MergeImage merged = workspace.merged.image(Merge_SizeOf(inner));
  if (coarse) {
    Fusion_CoarseMerge(inputs, job.state.lIntensity < kFusionMaxIntensity ? 1 : 2, merged, workspace.levels);
    // The smoothing takes `updated` as its spare image, which below the coarsest level holds the
    // corrected reference. It must therefore come after the merge, the last step to read that
    // reference at this level.
    Fusion_SmoothBorderRows(merged.luma(), level, job.tiling, tile, job.input.valid,
                            workspace.updated.image(merged.size()).luma());
  } else {
    Fusion_FineMerge(inputs, {.fillMoving = job.state.lMovingProcMethod != 0}, merged, workspace.levels);
  }
  // The change refers to `workspace.merged` and does not own it, so it holds only until the next
  // merge.
  return {original, merged, inner};
}

void SwapChannels(View<Pixel2> pairs) {
  for (int y = 0; y < pairs.height; ++y) {
    for (Pixel2& pair : std::span(pairs.row(y), pairs.width)) std::swap(pair[0], pair[1]);
  }
}

void MergeIntoOutput(const MergeJob& job, const MergeTile& tile, LevelImages& frames, MergeWorkspace& workspace) {
  const int margin = job.tiling.margin;
  const Size size = Merge_SizeOf(tile.region);
  // Must come before the loop below, which replaces the reference's entry with a crop that still
  // has the fine padding. This one has the full margin removed and so lines up with `merged`.
  const MergeImage reference = frames.images[job.input.reference].crop(MergeMargins::all(margin).inner(size));
  for (MergeImage& frame : frames.span()) frame = frame.crop(MergeMargins::all(margin - kFinePadding).inner(size));

  // The last tiles of a row or column reach back into their neighbours, so these are merged aside and then cut.
  const Rect area{tile.region.left + margin, tile.region.top + margin, tile.rect.right, tile.rect.bottom};
  // The tile's own part, counted from the corner of `area`. An output 1000 wide is cut in two at
  // 512; the last tile is 488 wide and grows to 512, so `area` starts at 488 and `own` at 24.
  const Rect own{tile.rect.left - area.left, tile.rect.top - area.top, Rect_Width(area), Rect_Height(area)};
  const MergeImage output = job.output.crop(tile.rect);
  // Merging a grown area straight into the output would overwrite pixels that belong to
  // neighbouring tiles.
  const MergeImage merged = area == tile.rect ? output : workspace.merged.image(Merge_SizeOf(area));

  FineMergeOptions options{.chroma = job.depth == 0, .fillMoving = job.state.lMovingProcMethod != 0};
  if (!job.input.foreMask.empty()) options.foreMask = job.input.foreMask.crop(area);
  options.weightMap = workspace.weightMap;
  Fusion_FineMerge({frames.span(), job.input.reference, MergeMargins::all(kFinePadding), job.tables[0]}, options,
                   merged, workspace.levels);

  View_Copy(merged.luma().crop(own), output.luma());
  // When there are coarser levels, the fine merge is not asked for chroma, and the reference as
  // they corrected it supplies it.
  MergeImage_Copy((options.chroma ? merged : reference).crop(own), output, 1);
  // Swapped only in the output, so the frames keep their own order. This needs a second plane that
  // holds pairs.
  if (job.swapsChroma) SwapChannels(output.planes[1].as<Pixel2>());
  if (!options.weightMap.empty()) View_Copy(options.weightMap.crop(own), job.input.weightMap.crop(tile.rect));
}

}  // namespace

Result Fusion_AllocTaskBuffers(MemMgr* memory, const MergeJob& job, MergeWorkspace& workspace) {
  // Sized for the largest region, so that one workspace can serve any tile of the job; smaller
  // tiles use part of each store. `job.depth` may be at most kMergeMaxDepth, the last level that
  // `pyramids` has room for.
  const Size size = job.tiling.largestRegion();
  const bool interleaved = job.output.interleaved;
  const int frameCount = std::ssize(job.input.frames);
  for (int level = 0; level <= job.depth; ++level) {
    for (int frame = 0; frame < frameCount; ++frame) {
      RETURN_IF_FAILED(workspace.pyramids[level][frame].allocate(memory, LevelSize(size, level), interleaved));
    }
  }
  RETURN_IF_FAILED(workspace.merged.allocate(memory, size, interleaved));
  RETURN_IF_FAILED(workspace.updated.allocate(memory, size, interleaved));
  if (!job.input.weightMap.empty() && frameCount > 1) RETURN_IF_FAILED(workspace.weightMap.allocate(size, memory));
  return workspace.levels.allocate(memory, size, interleaved, frameCount);
}

Result Fusion_MergeTile(const MergeJob& job, const MergeTile& tile, MergeWorkspace& workspace) {
  uint16_t* rowBuffer = workspace.levels.rowBuffer.data();
  RETURN_IF_FAILED(Fusion_PlaceTileFrames(job.input, job.state, job.tiling, tile.region,
                                          ImagesOfLevel(job, tile, workspace, 0).span(),
                                          workspace.updated.image(Merge_SizeOf(tile.region)), rowBuffer));
  BuildPyramids(job, tile, workspace);

  // A change is measured against the uncorrected reference, so that it carries those of all coarser levels along.
  MergeChange<MergeImage> change{};
  for (int level = job.depth; level >= 0; --level) {
    LevelImages frames = ImagesOfLevel(job, tile, workspace, level);
    MergeImage& reference = frames.images[job.input.reference];
    // Taken before `reference` is pointed at the corrected image, because the change has to be
    // measured from the pixels in the pyramid.
    const MergeImage original = reference;
    // The coarsest level has no change to apply yet. With a depth of 2, level 2 is merged as it
    // is, level 1 after the change from level 2, and level 0 after the change from level 1.
    if (level < job.depth) {
      reference = workspace.updated.image(original.size());
      Fusion_UpdateRefLevel(change, original, reference, level, ChromaMode(job.state), rowBuffer);
    }
    if (level > 0) {
      change = MergeReducedLevel(job, tile, level, frames, original, workspace);
    } else {
      MergeIntoOutput(job, tile, frames, workspace);
    }
  }
  return POK;
}

}  // namespace zeph
