/*
 * Resizes interleaved bytes in one of three ways, chosen from the two sides. If either side grows,
 * both are interpolated; if both shrink by whole factors, equal blocks are averaged; otherwise
 * source pixels are weighted by the part of them that is covered. The loops over `i` run through
 * bytes, so `i / channels` is the pixel and `i % channels` the channel.
 */
#include "detect/segment/net/area_resize.h"

#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

// Leaves out slivers that arise when a computed border falls just beside a whole pixel.
constexpr double kLeastOverlap = 0.001;  // of a source pixel
constexpr float kFullWeight = 2048;

struct Axis {
  int from, to;

  // Source pixels per destination pixel: 2.5 for 10 to 4.
  double scale() const { return static_cast<double>(from) / to; }
  bool grows() const { return to > from; }
  bool divides() const { return from % to == 0; }
};

void AverageBlocks(ConstView<uint8_t> src, View<uint8_t> dst, int channels, Size block) {
  const float share = 1.f / static_cast<float>(block.width * block.height);
  for (int y = 0; y < dst.height; ++y) {
    for (int i = 0; i < dst.width; ++i) {
      // With 3 channels and blocks 2 wide, byte 4 is channel 1 of pixel 1 and starts at source
      // byte 1 * 2 * 3 + 1 = 7.
      const int first = i / channels * block.width * channels + i % channels;
      int64_t sum = 0;
      for (int row = y * block.height; row < (y + 1) * block.height; ++row) {
        for (int column = 0; column < block.width; ++column) sum += src.at(first + column * channels, row);
      }
      // A 2 by 2 sum of 7 is rounded to 2, while a 3 by 3 sum of 17 is cut to 1.
      dst.at(i, y) = block == Size{2, 2} ? (sum + 2) >> 2 : SaturateCast<uint8_t>(static_cast<float>(sum) * share);
    }
  }
}

/// Calls visit(source index, weight) for the source pixels that a destination pixel covers.
template <typename Visit>
void ForEachOverlap(const Axis& axis, int index, Visit visit) {
  // From 10 to 4, index 1 covers 2.5 to 5 and visits pixels 2, 3 and 4 with weights 0.2, 0.4 and
  // 0.4. The end is held to the source's size, so rounding cannot lead past the last pixel.
  const double begin = index * axis.scale(), end = std::min<double>(begin + axis.scale(), axis.from);
  for (int source = static_cast<int>(begin); source < end; ++source) {
    const double overlap = std::min(source + 1.0, end) - std::max<double>(source, begin);
    if (overlap >= kLeastOverlap) visit(source, static_cast<float>(overlap / (end - begin)));
  }
}

Result AverageAreas(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int channels, Axis across, Axis down) {
  Buffer<float> sums;
  RETURN_IF_FAILED(sums.allocate(dst.width, memory));
  for (int y = 0; y < dst.height; ++y) {
    std::ranges::fill(sums, 0.f);
    ForEachOverlap(down, y, [&](int row, float rowWeight) {
      for (int i = 0; i < dst.width; ++i) {
        float sum = 0;
        ForEachOverlap(across, i / channels, [&](int column, float weight) {
          sum += src.at(column * channels + i % channels, row) * weight;
        });
        sums[i] += sum * rowWeight;
      }
    });
    for (int i = 0; i < dst.width; ++i) dst.at(i, y) = SaturateCast<uint8_t>(sums[i]);
  }
  return POK;
}

struct Tap {
  int first, second;
  int firstWeight, secondWeight;
};

Tap TapOf(const Axis& axis, int index) {
  const int first = static_cast<int>(index * axis.scale()), last = axis.from - 1;
  // The last pixel has no right-hand neighbour; it is named twice, the second time with weight 0,
  // so nothing beyond it is read.
  if (first >= last) return {last, last, static_cast<int>(kFullWeight), 0};
  // The part of the destination pixel that lies past the border between the two source pixels.
  // From 4 to 6, index 1 gives 2 - 1 / 0.667 = 0.5, hence weights of 1024 each for pixels 0 and 1.
  const auto beyond = static_cast<float>(index + 1 - (first + 1) / axis.scale());
  const float share = beyond > 0 ? beyond - std::floor(beyond) : 0;
  const auto weight = [](float part) { return static_cast<int>(std::lrint(part * kFullWeight)); };
  return {first, first + 1, weight(1 - share), weight(share)};
}

Result Interpolate(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int channels, Axis across, Axis down) {
  Buffer<Tap> columns;
  RETURN_IF_FAILED(columns.allocate(across.to, memory));
  for (int x = 0; x < across.to; ++x) columns[x] = TapOf(across, x);
  for (int y = 0; y < dst.height; ++y) {
    const Tap rows = TapOf(down, y);
    for (int i = 0; i < dst.width; ++i) {
      const Tap& tap = columns[i / channels];
      const auto weighted = [&](int row, int weight) {
        const uint8_t* samples = src.row(row) + i % channels;
        const int sum =
            samples[tap.first * channels] * tap.firstWeight + samples[tap.second * channels] * tap.secondWeight;
        // The shifts by 4, 16 and finally 2 remove the 22 bits that two weights add. A white area
        // gives 522240 >> 4 = 32640, then 1020 over both rows, and (1020 + 2) >> 2 = 255.
        return (sum >> 4) * weight >> 16;
      };
      dst.at(i, y) = SaturateCast<uint8_t>(
          (weighted(rows.first, rows.firstWeight) + weighted(rows.second, rows.secondWeight) + 2) >> 2);
    }
  }
  return POK;
}

}  // namespace

Result SegResize_Area(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int channels) {
  const Axis across{src.width / channels, dst.width / channels}, down{src.height, dst.height};
  // Growth is tested first because the averaging ways count on at least one source pixel per
  // destination pixel.
  if (across.grows() || down.grows()) return Interpolate(memory, src, dst, channels, across, down);
  if (!across.divides() || !down.divides()) return AverageAreas(memory, src, dst, channels, across, down);
  // Equal sizes end up here too, as blocks of one pixel, which copies the image.
  AverageBlocks(src, dst, channels, {across.from / across.to, down.from / down.to});
  return POK;
}

}  // namespace zeph
