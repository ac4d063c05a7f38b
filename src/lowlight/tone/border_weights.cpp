/*
 * Builds a quarter-image table of gain weights and spreads one of its rows over an image row. Both
 * lookups mirror the quarter, so table row and column 0 lie at the image's edge and 63 at its
 * centre.
 */
#include "lowlight/tone/border_weights.h"

#include "base/numeric.h"

namespace zeph {
namespace {

constexpr int kSide = BorderWeightTable::kSide;
constexpr int kCentre = kSide - 1;
constexpr int kFullWeight = 1024;

}  // namespace

void LowLight_BuildBorderWeightTable(Size image, BorderWeightTable& table, bool enabled, float radius, float rate) {
  constexpr int kCornerDistance = 2 * kSide * kSide;  // all distances are squared
  const int fullWithin = SaturateCast<int>(radius * kCornerDistance * radius * 0.5f);
  const int cornerLoss = enabled ? SaturateCast<int16_t>(rate * kFullWeight) : 0;
  table.cell = {image.width / (2 * kSide), image.height / (2 * kSide)};
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      const int distance = (kCentre - row) * (kCentre - row) + (kCentre - column) * (kCentre - column);
      // With radius 0.7 and rate 0.5, fullWithin is 2007 and cornerLoss 512. The corner cell, at
      // distance 7938, loses about 490 and keeps about 534 of 1024.
      const int loss = DivideOrZero(std::max(distance - fullWithin, 0) * cornerLoss, kCornerDistance - fullWithin);
      table.weights[row][column] = SaturateCast<uint16_t>(kFullWeight - loss);
    }
  }
}

int LowLight_BorderTableRow(const BorderWeightTable& table, int y, int height) {
  // At height 1080 a cell is 8 rows high: y = 20 gives table row 2, and y = 539 would give 67 but
  // is held at 63.
  const int64_t fromEdge = y < height / 2 ? y : height - 1 - y;
  return static_cast<int>(std::min<int64_t>((fromEdge * DivideOrZero(1 << 15, table.cell.height)) >> 15, kCentre));
}

void LowLight_BorderWeightRow(std::span<uint16_t> out, const BorderWeightTable& table, int y, int height) {
  const auto& weights = table.weights[LowLight_BorderTableRow(table, y, height)];
  // The loop paints 63 cells from each side; the columns left in the middle keep this centre
  // weight. At width 1920 that is 30 columns.
  std::ranges::fill(out, weights[kCentre]);
  for (int column = 0; column < kCentre; ++column) {
    std::fill_n(out.begin() + column * table.cell.width, table.cell.width, weights[column]);
    std::fill_n(out.rbegin() + column * table.cell.width, table.cell.width, weights[column]);
  }
}

}  // namespace zeph
