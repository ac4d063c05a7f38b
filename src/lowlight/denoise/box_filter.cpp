/*
 * Averages a clipped window around each pixel with running sums. For each column, `sums` holds the
 * prefix sums of all rows now in the window, so moving down means adding the row that enters and
 * subtracting the one that leaves, and a window's total is the difference of two entries. A ring
 * of saved source rows supplies the leaving row, which lets the filter work in place. Channels are
 * summed separately.
 */
#include "lowlight/denoise/box_filter.h"

#include "base/owners.h"

namespace zeph {
namespace {

constexpr int kMeanBits = 23;

/// The clipped window of a position.
RowRange WindowOf(int position, int before, int after, int length) {
  return {position - std::min(before, position), position + 1 + std::min(after, length - 1 - position)};
}

/// Adds the row's prefix sums to `sums`, or subtracts them. Entry x + 1 covers the pixels up to x.
template <int kChannels>
void LowLight_BoxAccumulateRow(const uint8_t* row, int width, uint32_t* sums, bool add) {
  std::array<uint32_t, kChannels> prefix{};
  for (int x = 0; x < width; ++x) {
    for (int channel = 0; channel < kChannels; ++channel) {
      prefix[channel] += row[kChannels * x + channel];
      // Wraps modulo 2^32 both ways, which cancels out in the difference of two entries.
      sums[kChannels * (x + 1) + channel] += add ? prefix[channel] : -prefix[channel];
    }
  }
}

/// `reciprocals` is indexed by the window's columns.
template <int kChannels>
void LowLight_BoxOutputRow(const uint32_t* sums, uint8_t* out, int width, const LowLightBoxRadii& radii,
                           const uint32_t* reciprocals) {
  for (int x = 0; x < width; ++x) {
    const RowRange columns = WindowOf(x, radii.left, radii.right, width);
    for (int channel = 0; channel < kChannels; ++channel) {
      const uint32_t sum = sums[kChannels * columns.end + channel] - sums[kChannels * columns.begin + channel];
      // The product is at most 255 * 2^23 and so fits 32 bits. For an area of 9 the reciprocal is
      // 932067, and a flat 100 gives 900 * 932067 >> 23 = 99.
      out[kChannels * x + channel] = static_cast<uint8_t>((sum * reciprocals[columns.size()]) >> kMeanBits);
    }
  }
}

/// The views count bytes.
template <int kChannels>
Result BoxFilter(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, const LowLightBoxRadii& radii) {
  if (src.empty() || dst.empty() || !SameSize(src, dst)) return PERR_INVALID_ARG;
  if (std::min({radii.left, radii.top, radii.right, radii.bottom}) < 0) return PERR_INVALID_ARG;
  if (std::max(radii.left, radii.right) == 0 || std::max(radii.top, radii.bottom) == 0) return PERR_INVALID_ARG;

  const int width = src.width / kChannels;
  Buffer<uint32_t> sums, reciprocals;
  Plane<uint8_t> passedRows;  // a ring of the rows that have yet to leave the window, since `dst` may overwrite them
  RETURN_IF_FAILED(sums.allocateZeroed(src.width + kChannels, memory));
  // One entry for each possible number of columns; entry 0 is unused. 64 bits keep the sum of the
  // radii from overflowing.
  RETURN_IF_FAILED(reciprocals.allocate(std::min<int64_t>(int64_t{radii.left} + radii.right + 1, width) + 1, memory));
  RETURN_IF_FAILED(passedRows.allocate({src.width, std::min(radii.top, src.height - 1) + 1}, memory));
  const auto passedRow = [&](int y) { return passedRows.row(y % passedRows.height); };

  RowRange summed;
  for (int y = 0; y < src.height; ++y) {
    const RowRange window = WindowOf(y, radii.top, radii.bottom, src.height);
    while (summed.end < window.end)
      LowLight_BoxAccumulateRow<kChannels>(src.row(summed.end++), width, sums.data(), true);
    // Must precede the copy of row y below, because the leaving row y - top - 1 sits in the same
    // slot of the ring.
    if (summed.begin < window.begin)
      LowLight_BoxAccumulateRow<kChannels>(passedRow(summed.begin++), width, sums.data(), false);
    for (size_t columns = 1; columns < reciprocals.size(); ++columns) {
      reciprocals[columns] = static_cast<uint32_t>((size_t{1} << kMeanBits) / (columns * window.size()));
    }
    // Saved before the output, which may overwrite this row. Later rows are still intact when the
    // window takes them in.
    std::copy_n(src.row(y), src.width, passedRow(y));
    LowLight_BoxOutputRow<kChannels>(sums.data(), dst.row(y), width, radii, reciprocals.data());
  }
  return POK;
}

}  // namespace

Result LowLight_BoxFilter(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, const LowLightBoxRadii& radii) {
  return BoxFilter<1>(memory, src, dst, radii);
}

Result LowLight_BoxFilter(MemMgr* memory, ConstView<Pixel3> src, View<Pixel3> dst, const LowLightBoxRadii& radii) {
  return BoxFilter<3>(memory, src.as<uint8_t>(), dst.as<uint8_t>(), radii);
}

}  // namespace zeph
