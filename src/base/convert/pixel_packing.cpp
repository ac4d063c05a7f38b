/*
 * Describes the memory layout of each format as a kind, three slots and two chroma shifts, and
 * uses it to move runs of pixels between images and separate channels. PixelPacking_Read yields
 * pointers to the three channels, and PixelPacking_Write takes such pointers and stores them in
 * another layout. Chroma stays subsampled on both sides, so a caller has to match the sampling in
 * between. Planar data is not copied on reading: the pointers then lead into the source image
 * itself.
 */
#include "base/convert/pixel_packing.h"

#include <cstddef>
#include <cstring>

namespace zeph {
namespace {

using enum PixelPacking::Kind;

// The offsets are widened before they are multiplied, so that a tall image with a large pitch does
// not overflow int.
uint8_t* Address(const PlaneImage& image, int plane, ZephPoint position, int bytesEach) {
  return image.pPlane[plane] + ptrdiff_t{position.y} * image.i32Pitch[plane] + ptrdiff_t{position.x} * bytesEach;
}

// For NV21, whose shifts are both 1, pixel (6, 5) gives chroma sample (3, 2); for SP422, with no
// vertical shift, it gives (3, 5).
ZephPoint ChromaPosition(const PixelPacking& packing, const PixelRun& run) {
  return {run.chromaStart.x >> packing.xShift, run.chromaStart.y >> packing.yShift};
}

/// The channels in the order of their slots; `rest` fills a slot that none of them has.
template <size_t Count>
ChannelInputs<Count> InSlotOrder(const PixelPacking& packing, ChannelInputs<3> channels,
                                 const uint8_t* rest = nullptr) {
  ChannelInputs<Count> ordered;
  ordered.fill(rest);
  // This inverts the lookup in PixelPacking_Read. BGR24 has slots 2, 1, 0, so red goes to byte 2;
  // ARGB32 has 1, 2, 3, which leaves byte 0 to `rest`, the alpha.
  for (int c = 0; c < 3; ++c) ordered[packing.slots[c]] = channels[c];
  return ordered;
}

/// The two rows in their order, or swapped when the first belongs in slot 1.
template <typename Byte>
std::array<Byte*, 2> InPairOrder(int firstSlot, Byte* first, Byte* second) {
  return firstSlot == 0 ? std::array{first, second} : std::array{second, first};
}

}  // namespace

PixelPacking PixelPacking_Of(PixelFormat format) {
  // clang-format off
  switch (format) {
    case PIXEL_B5G6R5:    return {kBits565, {2, 1, 0}};
    case PIXEL_R5G6B5:    return {kBits565, {0, 1, 2}};
    case PIXEL_BGR24:     return {kBytes3, {2, 1, 0}};
    case PIXEL_RGB24:
    case PIXEL_YUV24:     return {kBytes3, {0, 1, 2}};
    case PIXEL_BGRA32:    return {kBytes4, {2, 1, 0}};
    case PIXEL_ARGB32:    return {kBytes4, {1, 2, 3}};
    case PIXEL_RGBA32:    return {kBytes4, {0, 1, 2}};
    case PIXEL_YUYV:      return {kPacked422, {0, 0, 1}, 1, 0};
    // Luma is byte 0 of each two, and the 1 and 0 after it put U second and V first among the
    // chroma bytes.
    case PIXEL_YVYU:      return {kPacked422, {0, 1, 0}, 1, 0};
    case PIXEL_YUYV_ALT:  return {kPacked422, {1, 0, 1}, 1, 0};
    case PIXEL_VYUY:      return {kPacked422, {1, 1, 0}, 1, 0};
    case PIXEL_NV12:      return {kSemiPlanar, {0, 0, 1}, 1, 1};
    case PIXEL_NV21:      return {kSemiPlanar, {0, 1, 0}, 1, 1};
    case PIXEL_SP422:     return {kSemiPlanar, {0, 0, 1}, 1, 0};
    case PIXEL_I420:      return {kPlanar, {0, 1, 2}, 1, 1};
    case PIXEL_YV12:      return {kPlanar, {0, 2, 1}, 1, 1};
    case PIXEL_I422H:     return {kPlanar, {0, 1, 2}, 1, 0};
    case PIXEL_I422V:     return {kPlanar, {0, 1, 2}, 0, 1};
    case PIXEL_I444_ALT:  return {kPlanar, {0, 2, 1}};
    case PIXEL_I444:
    // Any format not named above is taken for three full-size planes, so callers must first find
    // the pair in the kernel table.
    default:              return {kPlanar, {0, 1, 2}};
  }
  // clang-format on
}

ChannelInputs<3> PixelPacking_Read(const PixelPacking& packing, const PlaneImage& image, const PixelRun& run,
                                   ChannelScratch& scratch) {
  const auto& slots = packing.slots;
  const ChannelOutputs<4> rows{scratch.rows[0], scratch.rows[1], scratch.rows[2], scratch.rows[3]};
  const ZephPoint chroma = ChromaPosition(packing, run);
  const auto splitChroma = [&](const uint8_t* pairs) {
    // Without chroma the two rows are left unwritten, and the pointers returned for them must not
    // be read.
    if (run.withChroma)
      Channels_Split(pairs, InPairOrder(slots[1], rows[1], rows[2]), packing.chromaSamples(run.count));
  };
  switch (packing.kind) {
    case kBytes3:
      Channels_Split<3>(Address(image, 0, run.start, 3), {rows[0], rows[1], rows[2]}, run.count);
      return {rows[slots[0]], rows[slots[1]], rows[slots[2]]};
    case kBytes4:
      Channels_Split(Address(image, 0, run.start, 4), rows, run.count);
      return {rows[slots[0]], rows[slots[1]], rows[slots[2]]};
    case kPacked422:
      // Two steps: the bytes Y0 U0 Y1 V0 split into Y0 Y1 and U0 V0, and the latter, held in the
      // fourth row, then split into U and V.
      Channels_Split(Address(image, 0, run.start, 2), InPairOrder(slots[0], rows[0], rows[3]), run.count);
      splitChroma(rows[3]);
      return {rows[0], rows[1], rows[2]};
    case kSemiPlanar:
      splitChroma(Address(image, 1, chroma, 2));
      return {Address(image, 0, run.start, 1), rows[1], rows[2]};
    default:
      return {Address(image, 0, run.start, 1), Address(image, slots[1], chroma, 1),
              Address(image, slots[2], chroma, 1)};
  }
}

void PixelPacking_Write(const PixelPacking& packing, ChannelInputs<3> channels, uint8_t alpha, const PixelRun& run,
                        const PlaneImage& image) {
  const auto& slots = packing.slots;
  const ZephPoint chroma = ChromaPosition(packing, run);
  const int chromaCount = packing.chromaSamples(run.count);
  const ChannelInputs<2> chromaPair = InPairOrder(slots[1], channels[1], channels[2]);
  // Holds a row of alpha or of interleaved chroma. An odd run of 1023 pixels needs 512 chroma
  // pairs, which fill its 1024 bytes exactly.
  alignas(64) uint8_t spare[kMaxRunPixels];
  switch (packing.kind) {
    case kBytes3:
      return Channels_Merge(InSlotOrder<3>(packing, channels), Address(image, 0, run.start, 3), run.count);
    case kBytes4:
      std::memset(spare, alpha, run.count);
      return Channels_Merge(InSlotOrder<4>(packing, channels, spare), Address(image, 0, run.start, 4), run.count);
    case kBits565:
      return Channels_Merge565(InSlotOrder<3>(packing, channels), Address(image, 0, run.start, 2), run.count);
    case kPacked422:
      // Chroma shares the bytes of every row here, so it is written whatever `withChroma` says and
      // the channels must be valid.
      Channels_Merge(chromaPair, spare, chromaCount);
      return Channels_Merge(InPairOrder<const uint8_t>(slots[0], channels[0], spare), Address(image, 0, run.start, 2),
                            run.count);
    case kSemiPlanar:
      // The channel may point into this very plane when two images share it, so the copy has to
      // allow overlap.
      std::memmove(Address(image, 0, run.start, 1), channels[0], run.count);
      if (run.withChroma) Channels_Merge(chromaPair, Address(image, 1, chroma, 2), chromaCount);
      return;
    case kPlanar:
      std::memmove(Address(image, 0, run.start, 1), channels[0], run.count);
      if (!run.withChroma) return;
      for (const int c : {1, 2}) std::memmove(Address(image, slots[c], chroma, 1), channels[c], chromaCount);
  }
}

}  // namespace zeph
