/*
 * Smooths bands of merged luma along the output's borders with a bilateral filter that works on 2
 * x 2 blocks. Fusion_SmoothBorderRows finds the bands that a tile touches and copies the plane, so
 * that the filter reads untouched pixels from `spare` while it writes to `luma`.
 */
#include "lowlight/fusion/merge/border_smoothing.h"

#include <cmath>

namespace zeph {
namespace {

constexpr int kMinExtent = 4;  ///< level pixels; a narrower border is left alone
constexpr int kWeightBits = 18;
constexpr double kDistanceDecay = 15;
// The first distance whose weight truncates to 0: 2^18 * exp(-187 / 15) is just above 1, and at
// 188 it is below 1. Larger distances share this entry.
constexpr int kZeroWeightDistance = 188;

using Block = std::array<int, 4>;

Block BlockAt(ConstView<uint8_t> plane, int x, int y) {
  return {plane.at(x, y), plane.at(x + 1, y), plane.at(x, y + 1), plane.at(x + 1, y + 1)};
}

int Similarity(const Block& a, const Block& b) {
  static const auto kByDistance = [] {
    std::array<int, kZeroWeightDistance + 1> table;
    for (int d = 0; d <= kZeroWeightDistance; ++d) table[d] = (1 << kWeightBits) * std::exp(-d / kDistanceDecay);
    return table;
  }();
  int distance = 0;
  for (int pixel = 0; pixel < 4; ++pixel) distance += std::abs(a[pixel] - b[pixel]);
  return kByDistance[std::min(distance, kZeroWeightDistance)];
}

void SmoothBlock(ConstView<uint8_t> src, View<uint8_t> dst, int x, int y) {
  const Block centre = BlockAt(src, x, y);
  Block sums{};
  // The integers cannot overflow: nine weights of at most 2^18 times 255 stay near 6.0e8. The
  // centre block always matches itself, so `total` is at least 2^18 and the division is defined.
  int total = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const Block block = BlockAt(src, x + dx, y + dy);
      const int weight = Similarity(centre, block);
      for (int pixel = 0; pixel < 4; ++pixel) sums[pixel] += weight * block[pixel];
      total += weight;
    }
  }
  const float reciprocal = 1.0f / total;
  for (int pixel = 0; pixel < 4; ++pixel) {
    dst.at(x + pixel % 2, y + pixel / 2) = SaturateCast<uint8_t>(sums[pixel] * reciprocal);
  }
}

}  // namespace

void Fusion_BlockBilateral2x2(ConstView<uint8_t> src, View<uint8_t> dst, const Rect& rect) {
  for (int y = rect.top; y < rect.bottom; y += 2) {
    for (int x = rect.left; x < rect.right; x += 2) SmoothBlock(src, dst, x, y);
  }
}

void Fusion_SmoothBorderRows(View<uint8_t> luma, int level, const MergeTiling& tiling, const MergeTile& tile,
                             const Rect& valid, View<uint8_t> spare) {
  const auto extent = [level](bool atBorder, int pixels) {
    // A border of 20 pixels is 5 at level 2 and is treated, but 2 at level 3 and is dropped.
    return atBorder && pixels >> level >= kMinExtent ? pixels >> level : 0;
  };
  const int last = tiling.perSide - 1;
  const int top = extent(tile.row == 0, valid.top),
            bottom = extent(tile.row == last, tiling.output.height - valid.bottom);
  const int left = extent(tile.column == 0, valid.left);
  const int right = extent(tile.column == last, tiling.output.width - valid.right);
  if (top + bottom + left + right == 0) return;

  View_Copy(luma, spare);
  const auto [width, height] = luma.size();
  const Rect reach{2, 2, width - 2, height - 4};
  // A side with extent 0 yields an empty band after the intersection with `reach`. Where bands
  // overlap in a corner, the later one writes again from `spare`, so nothing is smoothed twice.
  for (const Rect& band : {Rect{0, 0, width, top - 4}, Rect{0, height - bottom, width, height},
                           Rect{0, 0, left - 2, height}, Rect{width - right, 0, width, height}}) {
    Fusion_BlockBilateral2x2(spare, luma, Rect_Intersect(band, reach));
  }
}

}  // namespace zeph
