/*
 * Turns the coarse log maps into one value for each 2 x 2 block and picks the matching border
 * weights. After open, each seek expands the grid row above the block row into slot 0 and, if the
 * block row lies between two grid rows, the next one into slot 1. Averaging then leaves the result
 * in slot 0, where the accessors read it.
 */
#include "lowlight/tone/block_maps.h"

namespace zeph {

Result BlockMaps::open(MemMgr* memory, const LogMaps& maps, const BorderWeightTable& borderTable, Size frame,
                       int gridScale) {
  maps_ = &maps;
  borderTable_ = &borderTable;
  frame_ = frame;
  gridScale_ = gridScale;
  const Size twoRows{maps.base.width << (gridScale - 1), 2};
  RETURN_IF_FAILED(pairs_.allocate(twoRows, memory));
  RETURN_IF_FAILED(means_.allocate(twoRows, memory));
  return borderWeights_.allocate(frame.width, memory);
}

// With gridScale 3 a cell spans 4 block rows. Block row 7 gives grid row 1 and phase 3: the first
// average moves slot 0 halfway to grid row 2, the second to three quarters.
void BlockMaps::seek(int blockRow) {
  const int blocksPerCell = 1 << (gridScale_ - 1);
  const int gridRow = gridScale_ == 1 ? blockRow : std::min(blockRow / blocksPerCell, lastWholeGridRow());
  // The last whole grid row has no row below to blend with, so its phase stays 0.
  int phase = gridRow < lastWholeGridRow() ? blockRow % blocksPerCell : 0;
  expand(gridRow, 0);
  if (phase != 0) expand(gridRow + 1, 1);
  // Bisect between the two rows until the upper one has arrived.
  for (int half = blocksPerCell / 2; phase != 0; phase %= half, half /= 2) averageInto(phase >= half ? 0 : 1);

  const int y = borderImageRow(blockRow);
  const int tableRow = LowLight_BorderTableRow(*borderTable_, y, frame_.height);
  // The weights depend on y only through the table row, so they are rebuilt only when that
  // changes; the initial -1 forces the first build.
  if (std::exchange(borderTableRow_, tableRow) != tableRow) {
    LowLight_BorderWeightRow(borderWeights_.span(), *borderTable_, y, frame_.height);
  }
}

void BlockMaps::expand(int gridRow, int slot) {
  const int16_t *base = maps_->base.row(gridRow), *deviation = maps_->deviation.row(gridRow);
  const int16_t* mean = maps_->mean.row(gridRow);
  const int cells = maps_->base.width;
  if (gridScale_ == 1) {
    LowLight_PackRows(base, deviation, cells, pairs_.row(slot));
    std::copy_n(mean, cells, means_.row(slot));
  } else if (gridScale_ == 2) {
    LowLight_PackRowsUp2(base, deviation, cells, pairs_.row(slot));
    LowLight_RowUp2(mean, cells, means_.row(slot));
  } else {
    LowLight_PackRowsUp4(base, deviation, cells, pairs_.row(slot));
    LowLight_RowUp4(mean, cells, means_.row(slot));
  }
}

void BlockMaps::averageInto(int slot) {
  LowLight_AveragePackedRows(pairs_.row(0), pairs_.row(1), pairs_.width, pairs_.row(slot));
  LowLight_AverageRows(means_.row(0), means_.row(1), means_.width, means_.row(slot));
}

int BlockMaps::borderImageRow(int blockRow) const {
  if (gridScale_ == 1) return 2 * blockRow;
  // Coarse grids take the weights of the grid row above, where these last changed; a change at grid row 1 is missed.
  const auto tableRow = [&](int row) {
    return LowLight_BorderTableRow(*borderTable_, row << gridScale_, frame_.height);
  };
  // Block row 0 gives -1 here, skips the loop and ends at image row 0.
  int gridRow = std::min((blockRow - 1) >> (gridScale_ - 1), lastWholeGridRow() - 1);
  while (gridRow >= 2 && tableRow(gridRow) == tableRow(gridRow - 1)) --gridRow;
  return gridRow >= 2 ? gridRow << gridScale_ : 0;
}

}  // namespace zeph
