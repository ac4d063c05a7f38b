/*
 * Reads 2 x 2 blocks at arbitrary positions and averages them, in two passes over a run. The
 * gather pass copies each block into a small array on the stack and resolves the border only for
 * blocks that are not wholly inside the plane; the averaging pass then works on that array alone.
 * A frame must first be turned into a view, which checks its pitch and fixes the border rule,
 * because the sampling calls rely on that check and report no errors.
 */
#include "calib/resample/frame_sampling.h"

#include <bit>

#include "base/border.h"
#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

static_assert(std::endian::native == std::endian::little, "blocks are summed as whole words");

constexpr uint8_t kBlackLuma = 0;
constexpr Pixel2 kBlackChroma{128, 128};

/// Far beyond any frame, and far enough from the end of the integers to have a neighbour.
constexpr int kFarthestPosition = 1 << 30;

template <typename T>
using Block = std::array<T, 4>;

template <typename T>
Result ViewPlane(const uint8_t* data, Size size, int pitch, ConstView<T>& view) {
  view = PackedView(reinterpret_cast<const T*>(data), size.width, size.height);
  // The packed view's pitch is the shortest that holds a row, so it serves as the lower limit
  // before the frame's own pitch replaces it.
  if (view.empty() || (pitch != 0 && pitch < view.pitch)) return PERR_INVALID_ARG;
  if (pitch != 0) view.pitch = pitch;
  return POK;
}

template <typename T>
[[gnu::noinline]] Block<T> BlockOnBorder(const ConstView<T>& plane, FrameBorder border, T black, int left, int top) {
  const auto sample = [&](int x, int y) {
    if (border == FrameBorder::kBlack) return plane.contains(x, y) ? plane.at(x, y) : black;
    const auto resolve = border == FrameBorder::kReflect ? Border_Reflect101 : Border_Replicate;
    return plane.at(resolve(x, plane.width), resolve(y, plane.height));
  };
  // Without this limit, left + 1 or top + 1 would overflow for a coordinate at the largest int.
  left = std::min(left, kFarthestPosition);
  top = std::min(top, kFarthestPosition);
  return {sample(left, top), sample(left + 1, top), sample(left, top + 1), sample(left + 1, top + 1)};
}

/// The only pass that cannot be vectorised: two loads for each position, which is first shifted right by `kShift`.
template <int kShift, typename T>
void GatherBlocks(const ConstView<T>& plane, FrameBorder border, T black, const SamplePositions& positions,
                  Block<T>* __restrict blocks) {
  const ConstView<T> pixels = plane;
  const unsigned lastColumn = pixels.width - 1, lastRow = pixels.height - 1;
  for (int i = 0, count = positions.count; i < count; ++i) {
    // The shift rounds down, so luma column -1 belongs to pair -1, and not to pair 0 as it would
    // with a division.
    const int x = positions.x[i] >> kShift, y = positions.y[i] >> kShift;
    // A negative coordinate becomes a huge unsigned value, so one comparison tests both ends. The
    // limit is the last column or row itself, because the block also needs the next one; a plane
    // one sample wide always takes the border path.
    if (static_cast<unsigned>(x) < lastColumn && static_cast<unsigned>(y) < lastRow) [[likely]] {
      const auto* top = reinterpret_cast<const uint8_t*>(pixels.row(y) + x);
      std::memcpy(&blocks[i][0], top, 2 * sizeof(T));
      std::memcpy(&blocks[i][2], top + pixels.pitch, 2 * sizeof(T));
    } else {
      blocks[i] = BlockOnBorder(plane, border, black, x, y);
    }
  }
}

constexpr uint32_t kEvenBytes = 0x00FF00FF;

ZEPH_VECTORISED void AverageLumaBlocks(const LumaBlock* __restrict blocks, int count, uint8_t* __restrict means) {
  for (int i = 0; i < count; ++i) {
    uint32_t block;
    std::memcpy(&block, &blocks[i], sizeof block);
    // Each half of the word sums one row, at most 510, so nothing carries into the other half.
    // Samples 10, 20, 30 and 42 give 30 and 72, and (102 + 2) >> 2 = 26, a mean of 25.5 rounded
    // up.
    const uint32_t rowSums = (block & kEvenBytes) + (block >> 8 & kEvenBytes);
    means[i] = static_cast<uint8_t>(((rowSums & 0xFFFF) + (rowSums >> 16) + 2) >> 2);
  }
}

ZEPH_VECTORISED void AverageChromaBlocks(const Block<Pixel2>* __restrict blocks, int count, bool swap,
                                         Pixel2* __restrict means) {
  // The shift picks which byte of each pair is averaged. With swap, the second byte's mean goes to
  // the low byte, which little-endian order stores first.
  const int firstShift = swap ? 8 : 0, secondShift = 8 - firstShift;
  for (int i = 0; i < count; ++i) {
    uint32_t top, bottom;
    std::memcpy(&top, &blocks[i][0], sizeof top);
    std::memcpy(&bottom, &blocks[i][2], sizeof bottom);
    const auto mean = [&](int shift) {
      const uint32_t columnSums = (top >> shift & kEvenBytes) + (bottom >> shift & kEvenBytes);
      return ((columnSums & 0xFFFF) + (columnSums >> 16) + 2) >> 2;
    };
    const auto pair = static_cast<uint16_t>(mean(firstShift) | mean(secondShift) << 8);
    std::memcpy(&means[i], &pair, sizeof pair);
  }
}

}  // namespace

Result Rectify_ViewLuma(const PlaneImage& frame, FrameBorder border, FrameLuma& luma) {
  luma.border = border;
  return ViewPlane(frame.pPlane[0], {frame.i32Width, frame.i32Height}, frame.i32Pitch[0], luma.pixels);
}

Result Rectify_ViewChroma(const PlaneImage& frame, FrameBorder border, FrameChroma& chroma) {
  chroma.border = border;
  chroma.uFirst = frame.u32Format == PIXEL_NV12;
  return ViewPlane(frame.pPlane[1], {frame.i32Width / 2, frame.i32Height / 2}, frame.i32Pitch[1], chroma.pairs);
}

void Rectify_GatherLumaBlocks(const FrameLuma& luma, const SamplePositions& positions, LumaBlock* blocks) {
  GatherBlocks<0>(luma.pixels, luma.border, kBlackLuma, positions, blocks);
}

void Rectify_SampleLumaMeans(const FrameLuma& luma, const SamplePositions& positions, uint8_t* means) {
  LumaBlock blocks[SamplePositions::kCapacity];
  Rectify_GatherLumaBlocks(luma, positions, blocks);
  AverageLumaBlocks(blocks, positions.count, means);
}

void Rectify_SampleChromaMeans(const FrameChroma& chroma, const SamplePositions& positions, Pixel2* means) {
  Block<Pixel2> blocks[SamplePositions::kCapacity];
  GatherBlocks<1>(chroma.pairs, chroma.border, kBlackChroma, positions, blocks);
  AverageChromaBlocks(blocks, positions.count, chroma.uFirst, means);
}

}  // namespace zeph
