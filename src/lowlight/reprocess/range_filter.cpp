/*
 * Finds, for each channel to be filtered, a correction at full size and adds it to the image. The
 * pyramid is built first, from half size down to an eighth. FindDetail then climbs from the
 * coarsest level: it applies the correction so far, denoises the result, takes the difference from
 * the level as it was built and expands that for the next level. The image itself is written only
 * after all corrections are ready, apart from the initial copy into `dst`, so the steps that can
 * run out of memory come before any filtering shows.
 */
#include "lowlight/reprocess/range_filter.h"

#include "base/numeric.h"
#include "lowlight/common/images.h"
#include "lowlight/reprocess/patch_denoise.h"
#include "lowlight/reprocess/pyramid_planes.h"

namespace zeph {
namespace {

constexpr int kCoarsestLevel = 3;

using LowLightPlane = Plane<uint8_t>;

/// One channel on its way through the filter; all empty when it is left alone.
struct Channel {
  Size size;
  std::array<LowLightPlane, kCoarsestLevel + 1> levels;  ///< level 0 is the image's own, and stays empty
  LowLightPlane detail;                                  ///< the change for the image

  Size levelSize(int level) const {
    // Rounding up once from the full size agrees with halving and rounding up step by step: 1001
    // gives 501, 251 and 126, and 1001 / 8 rounded up is 126 too.
    return {DivideRoundingUp(size.width, 1 << level), DivideRoundingUp(size.height, 1 << level)};
  }
};

/// Luma and the two chroma channels.
using Channels = std::array<Channel, 3>;

bool HasInterleavedChroma(const PlaneImage& image) { return PixelFormat_GetLayout(image.u32Format).planeCount == 2; }

Result AllocateLevels(MemMgr* memory, Size size, Channel& channel) {
  channel.size = size;
  // Starts at 1, as level 0 is read straight from the image.
  for (int level = 1; level <= kCoarsestLevel; ++level)
    RETURN_IF_FAILED(channel.levels[level].allocate(channel.levelSize(level), memory));
  return POK;
}

Result BuildFirstLevel(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> plane, Channel& channel) {
  RETURN_IF_FAILED(AllocateLevels(memory, plane.size(), channel));
  return LowLight_PlaneReduce2x(memory, pool, plane, channel.levels[1]);
}

Result BuildFirstChromaLevels(MemMgr* memory, TaskPool* pool, const PlaneImage& image, Channel& first,
                              Channel& second) {
  if (!HasInterleavedChroma(image)) {
    RETURN_IF_FAILED(BuildFirstLevel(memory, pool, PlaneImage_Plane(image, 1), first));
    return BuildFirstLevel(memory, pool, PlaneImage_Plane(image, 2), second);
  }
  const View<Pixel2> pairs = PlaneImage_Plane(image, 1).as<Pixel2>();
  // The size counts pairs, so each channel gets planes of its own width. From level 1 on,
  // interleaved and separate chroma are treated alike.
  RETURN_IF_FAILED(AllocateLevels(memory, pairs.size(), first));
  RETURN_IF_FAILED(AllocateLevels(memory, pairs.size(), second));
  return LowLight_ChromaReduce2xSplit(memory, pool, pairs, first.levels[1], second.levels[1]);
}

Result LowLight_BuildYuvPyramid(MemMgr* memory, TaskPool* pool, const PlaneImage& image, bool withLuma, bool withChroma,
                                Channels& channels) {
  if (withLuma) RETURN_IF_FAILED(BuildFirstLevel(memory, pool, PlaneImage_Plane(image, 0), channels[0]));
  if (withChroma) RETURN_IF_FAILED(BuildFirstChromaLevels(memory, pool, image, channels[1], channels[2]));
  for (const Channel& channel : channels) {
    // A channel that is left alone has empty levels and drops out here. For the others level 1 is
    // already filled, and each level is made from the one before it.
    for (int level = 2; level <= kCoarsestLevel && !channel.levels[level].empty(); ++level) {
      RETURN_IF_FAILED(LowLight_PlaneReduce2x(memory, pool, channel.levels[level - 1], channel.levels[level]));
    }
  }
  return POK;
}

Result FindDetail(MemMgr* memory, TaskPool* pool, float strength, Channel& channel) {
  // Has to run from coarse to fine, because each level starts from the change that the coarser
  // ones found.
  for (int level = kCoarsestLevel; level >= 1; --level) {
    ConstView<uint8_t> current = channel.levels[level];
    if (level < kCoarsestLevel) {
      // `detail` was expanded to this level's size in the previous round. Adding the level turns
      // it into the picture with the coarser noise already taken out.
      LowLight_PlaneAddDetail(pool, channel.detail, channel.levels[level]);
      current = channel.detail;
    }
    // A strength of 20 gives 2.5, 5 and 10 at levels 3, 2 and 1. The lower limit of 1 is the least
    // that LowLight_BuildPatchWeights accepts.
    const float sigma = std::max(strength / static_cast<float>(1 << level), 1.0f);
    LowLightPlane change;
    RETURN_IF_FAILED(change.allocate(current.size(), memory));
    LowLight_PatchDenoise(pool, current, change, LowLight_BuildPatchWeights(sigma));
    // Measured against the level as built and not against `current`, so the change handed on also
    // contains what the coarser levels removed.
    LowLight_PlaneDetail(pool, change, channel.levels[level]);
    // Not needed any more; freeing it now lowers the peak of memory before the next, larger
    // allocation.
    channel.levels[level].reset();

    // `current` may be a view of the old `detail`, so this must stay behind the denoising that
    // reads it.
    RETURN_IF_FAILED(channel.detail.allocate(channel.levelSize(level - 1), memory));
    LowLight_PlaneExpand2x(pool, change, channel.detail);
  }
  return POK;
}

void AddChromaDetail(TaskPool* pool, const PlaneImage& image, ConstView<uint8_t> first, ConstView<uint8_t> second) {
  if (HasInterleavedChroma(image))
    return LowLight_ChromaAddDetail(pool, PlaneImage_Plane(image, 1).as<Pixel2>(), first, second);
  LowLight_PlaneAddDetail(pool, PlaneImage_Plane(image, 1), first);
  LowLight_PlaneAddDetail(pool, PlaneImage_Plane(image, 2), second);
}

}  // namespace

Result LowLight_MultiScaleRangeFilter(MemMgr* memory, TaskPool* pool, const PlaneImage& src, const PlaneImage* dst,
                                      float lumaStrength, float chromaStrength) {
  if (!LowLight_IsFrameFormat(src.u32Format) || LowLight_IsPackedFormat(src.u32Format)) return PERR_UNSUPPORTED;
  // From here on the work is done in place on `image`, whichever of the two it is.
  const PlaneImage& image = dst ? *dst : src;
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(image)) return PERR_INVALID_ARG;
  if (dst) RETURN_IF_FAILED(LowLight_CopyImage(*dst, src));

  // An empty plane 1 means that there is no chroma to filter, whatever its strength.
  const bool withLuma = lumaStrength > 0, withChroma = chromaStrength > 0 && !PlaneImage_Plane(image, 1).empty();
  Channels channels;
  RETURN_IF_FAILED(LowLight_BuildYuvPyramid(memory, pool, image, withLuma, withChroma, channels));
  if (withLuma) RETURN_IF_FAILED(FindDetail(memory, pool, lumaStrength, channels[0]));
  if (withChroma) {
    RETURN_IF_FAILED(FindDetail(memory, pool, chromaStrength, channels[1]));
    RETURN_IF_FAILED(FindDetail(memory, pool, chromaStrength, channels[2]));
    // Nothing after this point returns a failure, so the image can't end up with only some of its
    // channels corrected. Luma waits until below for the same reason.
    AddChromaDetail(pool, image, channels[1].detail, channels[2].detail);
  }
  if (withLuma) LowLight_PlaneAddDetail(pool, PlaneImage_Plane(image, 0), channels[0].detail);
  return POK;
}

}  // namespace zeph
