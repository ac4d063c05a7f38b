/*
 * Computes box means in two passes, one row at a time: SumColumns adds pixels vertically into
 * 16-bit sums, and AverageAcross adds neighbouring sums and scales them to a byte. The Mean type
 * supplies the radius and the rounding, and kChannels is the step between samples of one channel.
 * Callers provide a row buffer with room for the sums and their continuation at both ends.
 */
#include "lowlight/fusion/merge/box_mean.h"

#include "base/border.h"
#include "base/box_sum.h"
#include "base/vectorised.h"
#include "base/words.h"

namespace zeph {
namespace {

template <int kRadiusValue>
struct TruncatedMean {
  static constexpr int kRadius = kRadiusValue;
  // Multiplies by a fixed-point reciprocal instead of dividing; the shift drops the fraction.
  static uint8_t of(uint16_t sum) { return (sum * BoxMean_Reciprocal(kRadius)) >> kBoxMeanBits; }
};

struct RoundedMeanOf25 {
  static constexpr int kRadius = 2;

  /// (655 sum + 8192) >> 14, in the form of a 16-bit rounding multiplication.
  static uint8_t of(int16_t sum) { return static_cast<int16_t>(((sum * 1310 >> 14) + 1) >> 1); }
};

/// Leaves the sums of the columns around row `y` in `columns`, continued for kRadius pixels at both ends.
template <int kRadius, int kChannels>
void SumColumns(ConstView<uint8_t> src, int y, uint16_t* __restrict columns) {
  std::array<const uint8_t*, 2 * kRadius + 1> rows;
  for (int tap = 0; tap <= 2 * kRadius; ++tap) rows[tap] = src.row(Border_Replicate(y + tap - kRadius, src.height));
  for (int x = 0; x < src.width; ++x) {
    uint16_t sum = 0;
    for (const uint8_t* row : rows) sum += row[x];
    columns[x] = sum;
  }
  // Runs outward from the edge because later steps copy entries written by earlier ones: with two
  // channels, columns[-3] takes columns[-1], which has just taken columns[1]. Repeating sums has
  // the same effect as repeating the edge pixels.
  for (int x = 0; x < kRadius * kChannels; ++x) {
    columns[-1 - x] = columns[kChannels - 1 - x];
    columns[src.width + x] = columns[src.width + x - kChannels];
  }
}

template <typename Mean, int kChannels>
void AverageAcross(const uint16_t* __restrict columns, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    uint16_t sum = 0;
    for (int tap = -Mean::kRadius; tap <= Mean::kRadius; ++tap) sum += columns[x + tap * kChannels];
    out[x] = Mean::of(sum);
  }
}

template <typename Mean, int kChannels>
ZEPH_VECTORISED void MeanRows(ConstView<uint8_t> src, View<uint8_t> dst, RowRange rows, uint16_t* rowBuffer) {
  // Leaves room in front for the entries that SumColumns writes at negative indices.
  uint16_t* columns = rowBuffer + Mean::kRadius * kChannels;
  for (int y = rows.begin; y < rows.end; ++y) {
    SumColumns<Mean::kRadius, kChannels>(src, y, columns);
    AverageAcross<Mean, kChannels>(columns, dst.row(y), src.width);
  }
}

/// A Pixel is the word of one pixel's channels, and Two that of two pixels.
template <typename Pixel, typename Two>
ZEPH_VECTORISED void EvenMeanRows(ConstView<uint8_t> src, View<uint8_t> dst, uint16_t* rowBuffer) {
  constexpr int kChannels = sizeof(Pixel);
  uint16_t* columns = rowBuffer + RoundedMeanOf25::kRadius * kChannels;
  // The 8 entries skipped cover the right-hand continuation of the sums, at most 4, so the means
  // do not overwrite sums still being read.
  auto* means = reinterpret_cast<uint8_t*>(columns + src.width + 8);
  for (int y = 0; y < dst.height; ++y) {
    // Averaging every column and dropping half is faster than striding.
    SumColumns<RoundedMeanOf25::kRadius, kChannels>(src, 2 * y, columns);
    AverageAcross<RoundedMeanOf25, kChannels>(columns, means, src.width);
    uint8_t* __restrict out = dst.row(y);
    for (int x = 0; x < dst.width / kChannels; ++x) {
      // The narrowing cast keeps the low half of the word, which is the first of two pixels in
      // little-endian order. For chroma, bytes 0 and 1 of every four survive.
      Word_Store(out + x * sizeof(Pixel), static_cast<Pixel>(Word_Load<Two>(means + x * sizeof(Two))));
    }
  }
}

template <typename Mean>
void MeanOfPlane(ConstView<uint8_t> src, View<uint8_t> dst, int channels, RowRange rows, uint16_t* rowBuffer) {
  channels == 1 ? MeanRows<Mean, 1>(src, dst, rows, rowBuffer) : MeanRows<Mean, 2>(src, dst, rows, rowBuffer);
}

}  // namespace

void Fusion_BoxFilterInBuffer(ConstView<uint8_t> src, View<uint8_t> dst, int channels, int radius,
                              uint16_t* rowBuffer) {
  if (src.empty()) return;
  const auto filter = radius == 1 ? MeanOfPlane<TruncatedMean<1>> : MeanOfPlane<TruncatedMean<2>>;
  filter(src, dst, channels, {0, src.height}, rowBuffer);
}

void Fusion_FineBoxMean(ConstView<uint8_t> src, View<uint8_t> dst, int channels, RowRange rows, uint16_t* rowBuffer) {
  MeanOfPlane<RoundedMeanOf25>(src, dst, channels, rows, rowBuffer);
}

void Fusion_FineBoxMeanEven(ConstView<uint8_t> src, View<uint8_t> dst, int channels, uint16_t* rowBuffer) {
  channels == 1 ? EvenMeanRows<uint8_t, uint16_t>(src, dst, rowBuffer)
                : EvenMeanRows<uint16_t, uint32_t>(src, dst, rowBuffer);
}

}  // namespace zeph
