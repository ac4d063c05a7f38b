/*
 * Turns the distance between a frame's box means and the reference's into one merge weight per
 * block. Fusion_FineMeans prepares the means for fine blocks. Fusion_WeighBlocks then writes block
 * differences into a plane with three channels side by side, sums them over a window of blocks,
 * and looks up the largest channel's sum in the level's table. The row buffer serves these stages
 * in turn, and nothing in it is kept from one row to the next.
 */
#include "lowlight/fusion/merge/block_weights.h"

#include "base/vectorised.h"
#include "base/words.h"
#include "lowlight/fusion/merge/box_mean.h"

namespace zeph {
namespace {

constexpr uint16_t kMissingBlockDifference = 255;
constexpr int kChromaEmphasis = 2;

/// Which of the means in a block are compared; the largest difference counts.
enum class Probe { kSingle, kFirstOfPair, kSecondOfPair, kDiagonal, kSquare };

// Subtracting the smaller from the larger keeps the result within a byte, whichever side is
// brighter.
void AbsoluteDifferences(const uint8_t* a, const uint8_t* b, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) out[x] = std::max(a[x], b[x]) - std::min(a[x], b[x]);
}

template <Probe kProbe>
uint16_t ProbeBlock(const uint8_t* upper, const uint8_t* lower, int x) {
  if constexpr (kProbe == Probe::kSingle) return upper[x];
  // One load fetches two neighbouring means, and the low byte is the left one in little-endian
  // order: bytes 10 and 200 load as 0xC80A and split into topLeft 10 and topRight 200.
  const uint16_t top = Word_Load<uint16_t>(upper + 2 * x), topLeft = top & 0xFF, topRight = top >> 8;
  if constexpr (kProbe == Probe::kFirstOfPair) return topLeft;
  if constexpr (kProbe == Probe::kSecondOfPair) return topRight;
  const uint16_t bottom = Word_Load<uint16_t>(lower + 2 * x), bottomLeft = bottom & 0xFF, bottomRight = bottom >> 8;
  const uint16_t diagonal = std::max(topLeft, bottomRight);
  return kProbe == Probe::kDiagonal ? diagonal : std::max(diagonal, std::max(topRight, bottomLeft));
}

template <Probe kProbe, int kEmphasis>
ZEPH_VECTORISED void CompareBlocks(ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint16_t> differences,
                                   uint16_t* rowBuffer) {
  // Rows of means that one row of blocks covers.
  constexpr int kRows = kProbe == Probe::kDiagonal || kProbe == Probe::kSquare ? 2 : 1;
  uint8_t *upper = reinterpret_cast<uint8_t*>(rowBuffer), *lower = upper + a.width;
  for (int y = 0; y < differences.height; ++y) {
    AbsoluteDifferences(a.row(kRows * y), b.row(kRows * y), upper, a.width);
    if (kRows == 2) AbsoluteDifferences(a.row(2 * y + 1), b.row(2 * y + 1), lower, a.width);
    uint16_t* __restrict out = differences.row(y);
    for (int x = 0; x < differences.width; ++x) out[x] = kEmphasis * ProbeBlock<kProbe>(upper, lower, x);
  }
}

/// Luma and the two chroma channels lie side by side in the rows of `differences`.
void CompareChannels(const MergeImage& a, const MergeImage& b, bool fine, View<uint16_t> differences,
                     const Rect& blocks, uint16_t* rowBuffer) {
  const auto compare = [&](auto kernel, int plane, int channel) {
    const int offset = channel * (differences.width / 3);
    const Rect part{blocks.left + offset, blocks.top, blocks.right + offset, blocks.bottom};
    kernel(a.planes[plane], b.planes[plane], differences.crop(part), rowBuffer);
  };
  // The probe follows from the means a block holds. A fine block has 2 x 2 half-size luma means
  // and all four count; a coarse one has 2 x 2 full-size means, of which only the diagonal is
  // read.
  compare(fine ? CompareBlocks<Probe::kSquare, 1> : CompareBlocks<Probe::kDiagonal, 1>, 0, 0);
  // Here a block holds one chroma pair at either block size, so plane 1 is read twice, once for
  // each channel.
  if (a.interleaved) {
    compare(CompareBlocks<Probe::kFirstOfPair, kChromaEmphasis>, 1, 1);
    compare(CompareBlocks<Probe::kSecondOfPair, kChromaEmphasis>, 1, 2);
    return;
  }
  // Fusion_FineMeans does not halve separate chroma planes, so a fine block has 2 x 2 means there
  // and a coarse block just one.
  for (int plane : {1, 2}) {
    compare(fine ? CompareBlocks<Probe::kDiagonal, kChromaEmphasis> : CompareBlocks<Probe::kSingle, kChromaEmphasis>,
            plane, plane);
  }
}

/// The sum of the 2 kRadius + 1 values around each of `in`, which lie `stride` apart.
template <int kRadius>
void SumAround(const uint16_t* in, ptrdiff_t stride, uint16_t* __restrict out, int count) {
  for (int x = 0; x < count; ++x) {
    // 16 bits are enough: the widest window adds 25 differences of at most 2 * 255 = 510, which
    // makes 12750.
    uint16_t sum = 0;
    for (int tap = -kRadius; tap <= kRadius; ++tap) sum += in[x + tap * stride];
    out[x] = sum;
  }
}

template <int kRadius>
ZEPH_VECTORISED void WeighWindows(ConstView<uint16_t> differences, const MergeLevelWeights& table,
                                  View<uint32_t> weights, uint16_t* rowBuffer) {
  const int channelStride = differences.width / 3;
  const uint16_t lastSum = table.lastSum();
  uint16_t *columns = rowBuffer, *windows = columns + differences.width;
  for (int y = 0; y < weights.height; ++y) {
    SumAround<kRadius>(differences.row(y + kMergePaddingBlocks), differences.pitch / 2, columns, differences.width);
    // Starting past the padding makes windows[x] the sum centred on output block x. With radius 2
    // the windows read below reach exactly to the ends of their own channel's third, not into the
    // next channel.
    SumAround<kRadius>(columns + kMergePaddingBlocks, 1, windows, differences.width - 2 * kMergePaddingBlocks);
    // The column sums are spent once `windows` is filled, so their room is reused.
    uint16_t* __restrict largest = columns;
    for (int x = 0; x < weights.width; ++x) {
      const uint16_t luma = windows[x], first = windows[x + channelStride], second = windows[x + 2 * channelStride];
      // The cap keeps large sums inside the table: anything above lastSum gets the weight of
      // lastSum.
      largest[x] = std::min(std::max(luma, std::max(first, second)), lastSum);
    }
    uint32_t* out = weights.row(y);
    for (int x = 0; x < weights.width; ++x) out[x] = table.bySum[largest[x]];
  }
}

}  // namespace

MergeImage Fusion_FineMeans(const MergeImage& image, const MergeImage& store, uint16_t* rowBuffer) {
  MergeImage means = store;
  for (int plane = 0; plane < image.planeCount(); ++plane) {
    const ConstView<uint8_t> src = image.planes[plane];
    if (plane == 0 || image.interleaved) {
      // Widths count bytes, so halving suits pairs too: a 64 x 48 image with interleaved chroma
      // gives 32 x 24 luma means and 32 bytes by 12 rows of chroma.
      means.planes[plane] = PackedView(store.planes[plane].data, src.width / 2, src.height / 2);
      Fusion_FineBoxMeanEven(src, means.planes[plane], image.channels(plane), rowBuffer);
    } else {
      Fusion_FineBoxMean(src, means.planes[plane], 1, {0, src.height}, rowBuffer);
    }
  }
  return means;
}

void Fusion_WeighBlocks(const MergeImage& means, const MergeImage& referenceMeans, int blockSize,
                        const MergeMargins& padding, const MergeLevelWeights& table, View<uint32_t> weights,
                        View<uint16_t> differences, uint16_t* rowBuffer) {
  const Size needed = Fusion_DifferencePlaneSize(weights.size());
  // The crop must be exact, as a channel is found by dividing the width by 3. For 16 x 12 blocks
  // it is 60 x 16, or 20 entries a channel.
  differences = differences.crop({0, 0, needed.width, needed.height});
  const auto missing = [](int pixels) { return pixels == 0 ? kMergePaddingBlocks : 0; };
  const MergeMargins gaps{missing(padding.left), missing(padding.right), missing(padding.top), missing(padding.bottom)};
  // This has to precede the comparison, which overwrites only the blocks that exist.
  if (gaps.left || gaps.right || gaps.top || gaps.bottom) View_Fill(differences, kMissingBlockDifference);
  CompareChannels(means, referenceMeans, blockSize == kMergeFineBlock, differences,
                  gaps.inner({needed.width / 3, needed.height}), rowBuffer);

  // Windows of 1, 3 and 5 blocks select radius 0, 1 and 2; the padding allows no larger radius.
  constexpr std::array kByRadius{WeighWindows<0>, WeighWindows<1>, WeighWindows<2>};
  kByRadius[table.window / 2](differences, table, weights, rowBuffer);
}

}  // namespace zeph
