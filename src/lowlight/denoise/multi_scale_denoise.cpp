/*
 * Denoises the planes of an image in place, on one or more pyramid levels, with the rows split
 * over parallel tasks. The entry point copies the source if a destination is given, builds the
 * weight tables and a luma plan, and allocates the memory of the bands; chroma plans are derived
 * from the luma plan. For each plane, the rows around each band are saved first, then one task per
 * band works through its chunks from top to bottom. Packed images take the same path through
 * unpacked copies of their channels, which are written back at the end.
 */
#include "lowlight/denoise/multi_scale_denoise.h"

#include <cmath>

#include "base/bands.h"
#include "lowlight/common/images.h"
#include "lowlight/denoise/packed_layout.h"
#include "lowlight/denoise/residual_pyramid.h"
#include "lowlight/denoise/skin_tone.h"

namespace zeph {
namespace {

constexpr int kBands = 4;
constexpr int kChunkRows = 240;
constexpr int kLongestOneLevelSide = 1281;
constexpr float kLevelDecay = 2.0f / 3;  // of the strength, from one level to the next coarser
constexpr float kLeastBorderStrength = 60;

using PlaneWeights = std::array<DenoiseLevelWeights, kDenoiseMaxLevels>;

/// How one plane is cut up and weighted, in its own rows and columns.
struct PlanePlan {
  View<uint8_t> pixels;
  const PlaneWeights* weights;
  int levels;
  Rect inner;
  std::array<int, kBands + 1> bandStarts;
  int chunkRows;
  int margin;  ///< rows read above and below a chunk
  DenoiseDamping damping;

  RowRange band(int index) const { return {bandStarts[index], bandStarts[index + 1]}; }
  RowRange rowsAbove(RowRange rows) const { return {std::max(rows.begin - margin, 0), rows.begin}; }
  RowRange rowsBelow(RowRange rows) const { return {rows.end, std::min(rows.end + margin, pixels.height)}; }
};

// A longer side of 1281 keeps one level; 1920 is halved once and gives two, if the maximum allows
// it.
int LevelCount(Size size) {
  int levels = 1;
  for (int side = std::max(size.width, size.height); side > kLongestOneLevelSide && levels < kDenoiseMaxLevels;
       side /= 2)
    ++levels;
  return levels;
}

uint8_t Weight(int distance, float strength) {
  // Distance 0 gives 255. Without strength every weight is 0, even for equal pixels, and the
  // division is avoided.
  return strength > 0 ? SaturateCast<uint8_t>(std::exp(static_cast<float>(-distance) / strength) * 255 + 0.5f) : 0;
}

PlaneWeights BuildWeights(float strength) {
  PlaneWeights weights;
  for (int level = 0; level < kDenoiseMaxLevels; ++level) {
    const auto decay = static_cast<float>(std::pow(double{kLevelDecay}, level));
    for (int difference = 0; difference <= 255; ++difference) {
      // The distance grows roughly with half the square of the difference for `inner`, but
      // linearly for `border`, whose strength also has a floor. A difference of 10 at strength 30
      // on level 0 gives exp(-60 / 30) * 255, about 35, for `inner` and exp(-20 / 60) * 255, about
      // 183, for `border`.
      weights[level].inner[difference] = Weight(difference * (difference / 2 + 1), decay * strength);
      weights[level].border[difference] =
          Weight(2 * difference, std::max(decay * kLeastBorderStrength, decay * strength));
    }
  }
  return weights;
}

/// The plan for a full-size plane, which is yet to be named.
PlanePlan PlanLuma(Size size, const Rect& inner, const PlaneWeights& weights) {
  const int levels = LevelCount(size), quarter = size.height / kBands & ~1;
  PlanePlan plan{.weights = &weights,
                 .levels = levels,
                 .inner = Rect_Clip(inner, size),
                 .chunkRows = kChunkRows,
                 .margin = 2 << levels};
  // Bands start at multiples of the chunk height. A height of 1080 has quarters of 270 and gives
  // the starts 0, 480, 720 and 960. A height of 200 puts all later starts at 200, so only the
  // first band has rows.
  for (int band = 1; band < kBands; ++band)
    plan.bandStarts[band] = std::min(AlignUp(band * quarter, kChunkRows), size.height);
  plan.bandStarts[kBands] = size.height;
  return plan;
}

PlanePlan PlanChroma(PlanePlan plan, View<uint8_t> pixels, const PlaneWeights& weights) {
  // Starts that were cut to the luma's height map to the chroma's own height, which need not be
  // exactly half, so empty bands stay empty. The last entry is changed last, so the comparison
  // sees the luma's height throughout.
  for (int& start : plan.bandStarts) start = start == plan.bandStarts[kBands] ? pixels.height : start / 2;
  plan.pixels = pixels;
  plan.weights = &weights;
  plan.inner = {plan.inner.left / 2, plan.inner.top / 2, plan.inner.right / 2, plan.inner.bottom / 2};
  plan.damping = {};
  return plan;
}

/// What a band's task works with. It serves the planes of an image one after the other.
struct BandMemory {
  Buffer<uint8_t> scratch;
  Plane<uint8_t> above, below;  ///< the neighbouring bands' rows, as they were before any task started
};

Result AllocateBand(MemMgr* memory, int width, const PlanePlan& plan, BandMemory& band) {
  RETURN_IF_FAILED(
      band.scratch.allocate(LowLight_DenoiseScratchSize({width, kChunkRows + 2 * plan.margin}, plan.levels), memory));
  RETURN_IF_FAILED(band.above.allocate({width, plan.margin}, memory));
  return band.below.allocate({width, plan.margin}, memory);
}

/// Within a band, a chunk does see the corrected rows of the one before.
void LowLight_DenoiseBandTask(const PlanePlan& plan, RowRange band, const BandMemory& memory) {
  for (int start = band.begin; start < band.end; start += plan.chunkRows) {
    const RowRange rows{start, std::min(start + plan.chunkRows, band.end)};
    const RowRange above = plan.rowsAbove(rows), below = plan.rowsBelow(rows);
    // The chunk counts its rows from here. Rows 480 to 720 with a margin of 8 have their top at
    // 472 and become rows 8 to 248.
    const int top = above.begin;
    // At a band's edge the neighbouring rows come from the saved copies, because another task may
    // be rewriting them in the plane. Inside the band no other task is at work, so the plane
    // itself is read.
    const DenoiseChunk chunk{.pixels = plan.pixels.rows({top, below.end}),
                             .rows = {rows.begin - top, rows.end - top},
                             .above = rows.begin == band.begin ? memory.above.view() : plan.pixels.rows(above),
                             .below = rows.end == band.end ? memory.below.view() : plan.pixels.rows(below),
                             .inner = {plan.inner.left, Clamp(plan.inner.top, top, below.end) - top, plan.inner.right,
                                       Clamp(plan.inner.bottom, top, below.end) - top},
                             .damping = {plan.damping.map, plan.damping.scale, top}};
    LowLight_DenoiseChunk(chunk, std::span(*plan.weights).first(plan.levels), memory.scratch.data());
  }
}

/// One call's settings and memory.
struct DenoiseRun {
  MemMgr* memory;
  TaskPool* pool;
  bool withLuma;
  PlaneWeights lumaWeights, chromaWeights;
  PlanePlan luma;
  std::array<BandMemory, kBands> bands;
};

void DenoisePlane(const DenoiseRun& run, const PlanePlan& plan) {
  if (plan.pixels.empty()) return;
  for (int index = 0; index < kBands; ++index) {
    const RowRange band = plan.band(index);
    if (band.empty()) continue;
    // The neighbours of all bands must be saved before the first task starts, because the tasks
    // change the plane in place.
    View_Copy(plan.pixels.rows(plan.rowsAbove(band)), run.bands[index].above);
    View_Copy(plan.pixels.rows(plan.rowsBelow(band)), run.bands[index].below);
  }
  RunTasks(run.pool, kBands, [&](int index) { LowLight_DenoiseBandTask(plan, plan.band(index), run.bands[index]); });
}

/// One row (0 or 1) of each whole pair of rows.
View<uint8_t> RowsOfPairs(View<uint8_t> plane, int row) {
  return {plane.row(row), plane.width, plane.height / 2, 2 * plane.pitch};
}

void DenoisePlanar(DenoiseRun& run, const PlaneImage& image) {
  run.luma.pixels = PlaneImage_Plane(image, 0);
  if (run.withLuma) DenoisePlane(run, run.luma);

  const FormatLayout layout = PixelFormat_GetLayout(image.u32Format);
  for (int index = 1; index < layout.planeCount; ++index) {
    const View<uint8_t> plane = PlaneImage_Plane(image, index);
    const bool fullHeight = layout.planes[index].yShift == 0, interleaved = layout.planeCount == 2;
    // Chroma of full height is reduced to its even rows, which are copied over the odd ones
    // afterwards. Interleaved chroma is not filtered and gets that copy alone.
    const View<uint8_t> halfHeight = fullHeight ? RowsOfPairs(plane, 0) : plane;
    if (!interleaved) DenoisePlane(run, PlanChroma(run.luma, halfHeight, run.chromaWeights));
    if (fullHeight) View_Copy(halfHeight, RowsOfPairs(plane, 1));
  }
}

/// One channel of a packed image: every `step`-th byte from `offset` on, with one row for each `rowStep` image rows.
struct PackedChannel {
  int offset;
  int step;
  int rowStep;
  Plane<uint8_t> samples;
};

Result Unpack(MemMgr* memory, ConstView<uint8_t> packed, PackedChannel& channel) {
  // An odd last row gets a chroma row of its own: 5 image rows give 3, and the y / 2 in Pack maps
  // row 4 back to the last.
  RETURN_IF_FAILED(channel.samples.allocate(
      {packed.width / channel.step, DivideRoundingUp(packed.height, channel.rowStep)}, memory));
  for (int y = 0; y < channel.samples.height; ++y) {
    const uint8_t* in = packed.row(y * channel.rowStep) + channel.offset;
    uint8_t* out = channel.samples.row(y);
    for (int x = 0, width = channel.samples.width, step = channel.step; x < width; ++x) out[x] = in[x * step];
  }
  return POK;
}

void Pack(const PackedChannel& channel, View<uint8_t> packed) {
  for (int y = 0; y < packed.height; ++y) {
    const uint8_t* in = channel.samples.row(y / channel.rowStep);
    uint8_t* out = packed.row(y) + channel.offset;
    for (int x = 0, width = channel.samples.width, step = channel.step; x < width; ++x) out[x * step] = in[x];
  }
}

Result DenoisePacked(DenoiseRun& run, const PlaneImage& image) {
  const View<uint8_t> packed = PlaneImage_Plane(image, 0);
  const LowLightPackedLayout layout = LowLight_PackedLayout(image.u32Format);
  SkinToneMap skin;
  PackedChannel luma{layout.luma, 2, 1}, u{layout.u, 4, 2}, v{layout.v, 4, 2};
  // The map and the samples are taken before anything is written to the image, so a failure up to
  // here leaves its pixels as they were.
  RETURN_IF_FAILED(LowLight_BuildSkinToneMap(run.memory, image, skin));
  for (PackedChannel* channel : {&luma, &u, &v}) RETURN_IF_FAILED(Unpack(run.memory, packed, *channel));

  run.luma.pixels = luma.samples;
  // Applies to the luma alone, since PlanChroma clears the damping again.
  run.luma.damping = {skin.levels, skin.scale};
  if (run.withLuma) DenoisePlane(run, run.luma);
  for (const PackedChannel* channel : {&u, &v}) {
    // Unlike separate planes, these are cut into chunks at the same image rows as the luma.
    PlanePlan plan = PlanChroma(run.luma, channel->samples, run.chromaWeights);
    plan.chunkRows /= 2;
    plan.margin /= 2;
    DenoisePlane(run, plan);
  }
  for (const PackedChannel* channel : {&luma, &u, &v}) Pack(*channel, packed);
  return POK;
}

}  // namespace

Result LowLight_MultiScaleDenoise(MemMgr* memory, TaskPool* pool, const PlaneImage& src, const PlaneImage* dst,
                                  const Rect& inner, bool withLuma, float lumaStrength, float chromaStrength) {
  if (!LowLight_IsFrameFormat(src.u32Format)) return PERR_UNSUPPORTED;
  // Without `dst` the pixels of `src` itself are changed, although it is a const reference.
  const PlaneImage& image = dst ? *dst : src;
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(image)) return PERR_INVALID_ARG;
  if (dst) RETURN_IF_FAILED(LowLight_CopyImage(*dst, src));

  DenoiseRun run{memory, pool, withLuma, BuildWeights(lumaStrength), BuildWeights(chromaStrength)};
  // The plan keeps a pointer to `run.lumaWeights`, so `run` must stay in place from here on.
  run.luma = PlanLuma(PlaneImage_Size(image), inner, run.lumaWeights);
  // Comes before any filtering, so running out of memory here leaves the image's pixels unfiltered
  // rather than half done.
  for (BandMemory& band : run.bands) RETURN_IF_FAILED(AllocateBand(memory, image.i32Width, run.luma, band));
  if (LowLight_IsPackedFormat(image.u32Format)) return DenoisePacked(run, image);
  DenoisePlanar(run, image);
  return POK;
}

}  // namespace zeph
