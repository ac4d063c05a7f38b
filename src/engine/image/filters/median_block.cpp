/*
 * Gives the medians of kMedianBlockWidth neighbouring pixels in one call. Radii 1 to 3 gather each
 * window and pass it to Median_OfValues; other radii slide a histogram along the row. Both ways
 * repeat the edge pixels where a window leaves the plane, and both fill the whole block, even if
 * the caller wants fewer pixels.
 */
#include "engine/image/filters/median_block.h"

#include "base/border.h"
#include "base/vectorised.h"
#include "engine/image/filters/median_network.h"

namespace zeph {
namespace {

template <int kSide>
uint8_t NetworkMedian(const uint8_t* corner, ptrdiff_t pitch) {
  constexpr int kCount = kSide * kSide;
  uint8_t values[kCount];
#pragma GCC unroll 64
  for (int i = 0; i < kCount; ++i) values[i] = corner[i / kSide * pitch + i % kSide];
  return Median_OfValues(values);
}

/// Masks and level maps are flat nearly everywhere, and looking costs little beside sorting.
template <int kSide>
bool IsFlat(const uint8_t* corner, ptrdiff_t pitch) {
  uint8_t differences = 0;
  for (int x = 0; x < kMedianBlockWidth; ++x) {
    for (int y = 0; y < kSide; ++y) {
      // Over the whole block, columns x and x + kSide - 1 together reach each column under the
      // windows, provided the block is at least kSide - 1 wide.
      differences |= (corner[y * pitch + x] ^ corner[0]) | (corner[y * pitch + x + kSide - 1] ^ corner[0]);
    }
  }
  return differences == 0;
}

template <int kSide>
ZEPH_VECTORISED void NetworkMedians(const uint8_t* __restrict corner, ptrdiff_t pitch, uint8_t* __restrict medians) {
  if (kSide > 3 && IsFlat<kSide>(corner, pitch)) {
    std::fill_n(medians, kMedianBlockWidth, corner[0]);
    return;
  }
  for (int x = 0; x < kMedianBlockWidth; ++x) medians[x] = NetworkMedian<kSide>(corner + x, pitch);
}

template <int kRadius>
MedianBlock NetworkBlock(ConstView<uint8_t> src, int x, int y) {
  constexpr int kSide = 2 * kRadius + 1, kPatchWidth = kMedianBlockWidth + 2 * kRadius;
  const int left = x - kRadius, top = y - kRadius;
  MedianBlock medians;
  if (Rect_IsInside({left, top, left + kPatchWidth, top + kSide}, src.size())) {
    NetworkMedians<kSide>(&src.at(left, top), src.pitch, medians.data());
    return medians;
  }
  // Near a border the pixels are copied with repeated edges. At x = 0 and radius 2, patch columns
  // -2, -1 and 0 all come from column 0.
  std::array<uint8_t, kSide * kPatchWidth> patch;
  for (int row = 0; row < kSide; ++row) {
    const uint8_t* in = src.row(Border_Replicate(top + row, src.height));
    for (int i = 0; i < kPatchWidth; ++i) patch[row * kPatchWidth + i] = in[Border_Replicate(left + i, src.width)];
  }
  NetworkMedians<kSide>(patch.data(), kPatchWidth, medians.data());
  return medians;
}

MedianBlock HistogramBlock(ConstView<uint8_t> src, int x, int y, int radius) {
  MedianBlock medians;
  MedianHistogram histogram;
  // The first pixel fills the histogram and the later ones slide it. A step changes two columns,
  // at radius 4 that is 18 counts instead of 81.
  for (int i = 0; i < kMedianBlockWidth; ++i)
    medians[i] = Median_SlidingHistogram(src, x + i, y, radius, histogram, i > 0);
  return medians;
}

}  // namespace

MedianBlock Median_OfBlock(ConstView<uint8_t> src, int x, int y, int radius) {
  switch (radius) {
    case 1:
      return NetworkBlock<1>(src, x, y);
    case 2:
      return NetworkBlock<2>(src, x, y);
    case 3:
      return NetworkBlock<3>(src, x, y);
    // Radius 0 comes here as well: its window holds one value, which is the result.
    default:
      return HistogramBlock(src, x, y, radius);
  }
}

uint8_t Median_SlidingHistogram(ConstView<uint8_t> src, int x, int y, int radius, MedianHistogram& histogram,
                                bool incremental) {
  const auto countColumn = [&](int column, int change) {
    for (int row = y - radius; row <= y + radius; ++row) {
      const uint8_t value = src.at(Border_Replicate(column, src.width), Border_Replicate(row, src.height));
      histogram.coarse[value / 16] += change;
      histogram.fine[value] += change;
    }
  };
  // Sliding is valid only if the histogram holds the window at x - 1 for the same row and radius.
  if (incremental) {
    countColumn(x - radius - 1, -1);
    countColumn(x + radius, 1);
  } else {
    histogram = {};
    for (int column = x - radius; column <= x + radius; ++column) countColumn(column, 1);
  }

  const int64_t side = 2 * radius + 1;
  // The rank is the number of sorted values before the median, 40 of 81 at radius 4. Groups of 16
  // levels are skipped first, then single levels. With 30 values of 5 and 51 of 20, the first
  // group leaves rank 10, and the search in the second stops at 20.
  int64_t rank = side * side / 2;
  int value = 0;
  for (; rank >= histogram.coarse[value / 16]; value += 16) rank -= histogram.coarse[value / 16];
  for (; rank >= histogram.fine[value]; ++value) rank -= histogram.fine[value];
  return static_cast<uint8_t>(value);
}

}  // namespace zeph
