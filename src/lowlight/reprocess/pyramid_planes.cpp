/*
 * Moves byte planes between pyramid levels and handles the differences between them. Reducing sums
 * three source rows into a 16-bit scratch row and then filters that row horizontally, for one
 * channel or for two interleaved ones that come out as separate planes. Expanding fills the gaps
 * with rounded means. The detail functions work in place: one turns a plane into its offset
 * difference from a base, and the others add such a difference back.
 */
#include "lowlight/reprocess/pyramid_planes.h"

#include "base/border.h"
#include "engine/image/pointwise.h"
#include "lowlight/common/band_scratch.h"

namespace zeph {
namespace {

constexpr int kNoDetail = 128;

// The sums passed in lie between -128 and 383, so the narrowing to 16 bits keeps their value
// before the clamp.
constexpr uint8_t ToByte(int value) { return static_cast<uint8_t>(Clamp(static_cast<int16_t>(value), 0, 255)); }
constexpr uint8_t Mean(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

/// `src` counts bytes; `scratch` has room for a row of them and one more pixel on each side.
template <int kChannels>
ZEPH_VECTORISED void ReduceRows(ConstView<uint8_t> src, std::array<View<uint8_t>, kChannels> dst, RowRange rows,
                                uint16_t* scratch) {
  // Leaves room for one pixel on the left, which the first output sample reads as tap[-kChannels].
  uint16_t* __restrict sums = scratch + kChannels;
  for (int y = rows.begin; y < rows.end; ++y) {
    const auto tapRow = [&](int offset) { return src.row(Border_Replicate(2 * y + offset, src.height)); };
    const uint8_t *above = tapRow(-1), *centre = tapRow(0), *below = tapRow(1);
    // At most 4 * 255 = 1020. The horizontal pass reaches 4 * 1020 + 8 = 4088, so 16 bits are
    // enough for both.
    for (int x = 0; x < src.width; ++x) sums[x] = above[x] + 2 * centre[x] + below[x];
    // Repeating the end pixels of the summed row replicates the left and right borders. With a
    // destination of half the size rounded up, the right copy is read only for an odd source
    // width.
    std::copy_n(sums, kChannels, sums - kChannels);
    std::copy_n(sums + src.width - kChannels, kChannels, sums + src.width);

    for (int channel = 0; channel < kChannels; ++channel) {
      uint8_t* __restrict out = dst[channel].row(y);
      for (int x = 0, width = dst[channel].width; x < width; ++x) {
        const uint16_t* tap = sums + 2 * kChannels * x + channel;
        // Where all rows start 10, 20, the sums are 40 and 80, and the first sample is (40 + 80 +
        // 80 + 8) >> 4 = 13.
        out[x] = static_cast<uint16_t>(tap[-kChannels] + 2 * tap[0] + tap[kChannels] + 8) >> 4;
      }
    }
  }
}

template <int kChannels>
Result Reduce(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, std::array<View<uint8_t>, kChannels> dst) {
  return LowLight_RunBandsWithScratch<uint16_t>(
      memory, pool, dst[0].height, src.width + 2 * kChannels,
      [&](RowRange rows, uint16_t* scratch) { ReduceRows<kChannels>(src, dst, rows, scratch); });
}

/// A row halfway between two source rows, which may be the same.
ZEPH_VECTORISED void ExpandRow(const uint8_t* upper, const uint8_t* lower, uint8_t* __restrict out, int width) {
  const int last = (width - 1) / 2;
  for (int x = 0; x < last; ++x) {
    out[2 * x] = Mean(upper[x], lower[x]);
    // The order of the means matters because each one rounds up: 0 and 1 above 0 and 0 give 1,
    // where a single rounded mean of the four would give 0.
    out[2 * x + 1] = Mean(Mean(upper[x], upper[x + 1]), Mean(lower[x], lower[x + 1]));
  }
  // For a width of 6, `last` is 2 and columns 4 and 5 both take it. For a width of 5 the two
  // targets are the same column.
  out[2 * last] = out[width - 1] = Mean(upper[last], lower[last]);
}

ZEPH_VECTORISED void AddPairDetailRow(uint8_t* __restrict pairs, const uint8_t* first, const uint8_t* second,
                                      int width) {
  for (int x = 0; x < width; ++x) {
    pairs[2 * x] = ToByte(pairs[2 * x] + first[x] - kNoDetail);
    pairs[2 * x + 1] = ToByte(pairs[2 * x + 1] + second[x] - kNoDetail);
  }
}

}  // namespace

Result LowLight_PlaneReduce2x(MemMgr* memory, TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  return Reduce<1>(memory, pool, src, {dst});
}

Result LowLight_ChromaReduce2xSplit(MemMgr* memory, TaskPool* pool, ConstView<Pixel2> src, View<uint8_t> first,
                                    View<uint8_t> second) {
  // Seen as bytes, the width counts both channels, as ReduceRows expects, and one pass of vertical
  // sums serves both outputs.
  return Reduce<2>(memory, pool, src.as<uint8_t>(), {first, second});
}

void LowLight_PlaneExpand2x(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst) {
  RunBands(pool, dst.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) {
      // An even row gets the same source row twice, and the mean of equal values leaves them as
      // they are. In the last row of an even height (y + 1) / 2 lies one past the source, hence
      // the limit.
      ExpandRow(src.row(y / 2), src.row(std::min((y + 1) / 2, src.height - 1)), dst.row(y), dst.width);
    }
  });
}

void LowLight_PlaneDetail(TaskPool* pool, View<uint8_t> plane, ConstView<uint8_t> base) {
  Pointwise_Apply(
      pool, plane.size(), plane, [](int a, int b) { return ToByte(a - b + kNoDetail); }, plane, base);
}

void LowLight_PlaneAddDetail(TaskPool* pool, View<uint8_t> plane, ConstView<uint8_t> detail) {
  Pointwise_Apply(
      pool, plane.size(), plane, [](int a, int b) { return ToByte(a + b - kNoDetail); }, plane, detail);
}

void LowLight_ChromaAddDetail(TaskPool* pool, View<Pixel2> pairs, ConstView<uint8_t> first, ConstView<uint8_t> second) {
  RunBands(pool, pairs.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y)
      AddPairDetailRow(pairs.as<uint8_t>().row(y), first.row(y), second.row(y), pairs.width);
  });
}

}  // namespace zeph
