/*
 * Turns a foreground mask into flags for a fine, a medium and a coarse grid. The mask is read only
 * once, for the share of foreground in each fine cell; the shares of the coarser grids are means
 * of four finer ones. The threshold is applied last, on each level by itself.
 */
#include "lowlight/fusion/registration/cell_flags.h"

#include "base/bands.h"
#include "base/vectorised.h"
#include "lowlight/fusion/registration/points.h"

namespace zeph {
namespace {

constexpr float kForegroundShare = 0.3f;
constexpr int kCoverageTasks = 4;

template <int Side>
using Shares = std::array<float, Side * Side>;

/// Of the nominal cell, also where the mask ends inside it.
ZEPH_VECTORISED float ForegroundShare(ConstView<uint8_t> mask, int cell) {
  // Rounding up makes the cells cover the mask. With a grid of 12, a width of 100 gives cells of 9
  // pixels, and the last column starts at 99 and holds a single pixel column. As the divisor stays
  // the nominal area, such a cell reaches a share of 1/9 at most and is not flagged.
  const int width = DivideRoundingUp(mask.width, kFusionGrid), height = DivideRoundingUp(mask.height, kFusionGrid);
  const int left = cell % kFusionGrid * width, top = cell / kFusionGrid * height;
  const Rect rect = Rect_Clip({left, top, left + width, top + height}, mask.size());
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* row = mask.row(y);
    for (int x = rect.left; x < rect.right; ++x) count += row[x] == kMaskForeground;
  }
  return static_cast<float>(count) / static_cast<float>(width * height);
}

template <int Side>
Shares<Side> MeanOfQuads(const Shares<2 * Side>& finer) {
  Shares<Side> means;
  for (int cell = 0; cell < Side * Side; ++cell) {
    // The upper left of the four finer cells. For Side = 3, cell 4 gives 1 * 12 + 1 * 2 = 14,
    // which is row 2, column 2 of the 6 x 6 grid.
    const float* quad = &finer[cell / Side * 4 * Side + cell % Side * 2];
    means[cell] = (quad[0] + quad[1] + quad[2 * Side] + quad[2 * Side + 1]) * 0.25f;
  }
  return means;
}

template <size_t N>
std::array<bool, N> Flags(const std::array<float, N>& shares) {
  std::array<bool, N> flags;
  for (size_t cell = 0; cell < N; ++cell) flags[cell] = shares[cell] > kForegroundShare;
  return flags;
}

}  // namespace

CellFlags Fusion_MaskCoverage(TaskPool* pool, ConstView<uint8_t> mask) {
  if (mask.empty()) return {};
  Shares<kFusionGrid> fine;
  RunBands(pool, kCoverageTasks, kFusionCells, [&](RowRange cells) {
    for (int cell = cells.begin; cell < cells.end; ++cell) fine[cell] = ForegroundShare(mask, cell);
  });
  const auto medium = MeanOfQuads<kMediumGrid>(fine);
  // Averages shares, not flags: fine shares of 0.4, 0.4, 0.1 and 0.1 flag two fine cells, but
  // their mean of 0.25 leaves the medium cell unflagged.
  return {Flags(MeanOfQuads<kCoarseGrid>(medium)), Flags(medium), Flags(fine)};
}

}  // namespace zeph
