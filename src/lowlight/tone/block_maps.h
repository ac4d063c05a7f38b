// What the pixel kernel reads beside the pixels, for one row of blocks of 2 x 2 pixels at a time.
#pragma once

#include "lowlight/tone/log_maps.h"
#include "lowlight/tone/map_rows.h"

namespace zeph {

/// Walks down the frame; each band has its own. Coarse maps are interpolated to one value a block.
class BlockMaps {
 public:
  /// `maps` and `borderTable` must outlive the object.
  [[nodiscard]] Result open(MemMgr* memory, const LogMaps& maps, const BorderWeightTable& borderTable, Size frame,
                            int gridScale);

  /// Prepares the blocks of the image rows 2 * blockRow and 2 * blockRow + 1.
  void seek(int blockRow);

  const MapPair* baseAndDeviation() const { return pairs_.row(0); }
  const int16_t* means() const { return means_.row(0); }

  /// One for each image column.
  const uint16_t* borderWeights() const { return borderWeights_.data(); }

 private:
  void expand(int gridRow, int slot);
  void averageInto(int slot);
  int borderImageRow(int blockRow) const;

  /// The last grid row whose cells are whole in height; the rows below it repeat it.
  int lastWholeGridRow() const { return std::max((frame_.height >> gridScale_) - 1, 0); }

  const LogMaps* maps_ = nullptr;
  const BorderWeightTable* borderTable_ = nullptr;
  Size frame_;
  int gridScale_ = 1;

  // Two rows each: the result, and the grid row below while they are interpolated.
  Plane<MapPair> pairs_;
  Plane<int16_t> means_;

  Buffer<uint16_t> borderWeights_;
  int borderTableRow_ = -1;
};

}  // namespace zeph
