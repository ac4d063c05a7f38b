// How the output of a merge is cut into tiles.
#pragma once

#include "base/numeric.h"
#include "lowlight/fusion/merge/image.h"
#include "lowlight/fusion/motion.h"

namespace zeph {

inline constexpr int kMergeTileMultiple = 32;

struct MergeTile {
  int row = 0;
  int column = 0;
  Rect rect{};    ///< the tile's part of the output
  Rect region{};  ///< what is merged: `rect`, grown up and to the left to a multiple of 32, and then by the margin
};

struct MergeTiling {
  MergeTiling(Size outputSize, int depth)
      : output(outputSize), perSide(Fusion_IsLargeFrame(outputSize) ? 6 : 2), margin(8 << std::max(depth, 1)) {}

  int count() const { return perSide * perSide; }

  /// Where tile `index` starts along a side. The first tiles take what does not divide evenly, in steps of 32.
  int start(int length, int index) const {
    const int steps = length / kMergeTileMultiple;
    return index == perSide ? length
                            : (steps / perSide * index + std::min(index, steps % perSide)) * kMergeTileMultiple;
  }

  MergeTile tile(int index) const {
    const int row = index / perSide, column = index % perSide;
    const Rect rect{start(output.width, column), start(output.height, row), start(output.width, column + 1),
                    start(output.height, row + 1)};
    const int left = rect.right - AlignUp(Rect_Width(rect), kMergeTileMultiple);
    const int top = rect.bottom - AlignUp(Rect_Height(rect), kMergeTileMultiple);
    return {row, column, rect, {left - margin, top - margin, rect.right + margin, rect.bottom + margin}};
  }

  /// Only the first and the last tile can be the largest.
  Size largestRegion() const {
    const Size first = Merge_SizeOf(tile(0).region), last = Merge_SizeOf(tile(count() - 1).region);
    return {std::max(first.width, last.width), std::max(first.height, last.height)};
  }

  Size output;
  int perSide;
  int margin;  ///< pixels around each tile, so that the coarsest level still has its padding
};

}  // namespace zeph
