// Fills a tile from a frame through models that map tile positions to frame positions, in blocks of 16 x 16. A block
// well inside the frame is sampled on an axis-aligned grid from its corner's position; any other pixel by pixel, with
// the model linearised at that corner. An affine model is a homography whose last row is 0 0 1. Any values are safe.
#pragma once

#include <span>

#include "lowlight/fusion/merge/image.h"
#include "lowlight/fusion/motion.h"

namespace zeph {

struct FusionWarpOptions {
  /// At about unit scale inner blocks are copied from the nearest whole pixel: interpolating would soften them.
  bool integerCopy = true;

  /// Of the tile's size. At unit scale it shows where the frame ends; otherwise, or without it, the frame's edge
  /// repeats.
  const MergeImage* backdrop = nullptr;
};

/// Models for the cells of a grid that is laid over the output.
struct FusionWarpGrid {
  std::span<const FusionHomography> cells;  ///< perSide x perSide, row-major
  int perSide = 1;
  Point tileOrigin{};  ///< in the output
  Size output;
  float scale = 1;  ///< of the frame against the output; it chooses the kernels for all cells
};

void Fusion_WarpFrame(const MergeImage& frame, const MergeImage& tile, const FusionHomography& model,
                      const FusionWarpOptions& options);

/// Each block follows the cell in which its corner lies.
void Fusion_WarpFrameGrid(const MergeImage& frame, const MergeImage& tile, const FusionWarpGrid& grid,
                          const FusionWarpOptions& options);

}  // namespace zeph
