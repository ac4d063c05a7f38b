// A blur kernel as rectangles, each of which costs four reads of a summed-area table.
#pragma once

#include "base/owners.h"

namespace zeph {

struct DiscKernel {
  int32_t radius = 0;
  int32_t area = 0;         ///< in pixels
  Vector<Rect> rectangles;  ///< relative to the centre

  /// Four per rectangle: its top left, top right, bottom left and bottom right corner, as distances in table pixels
  /// from the centre's entry. In a table of two channels the distances in elements are twice these.
  Vector<int32_t> pixelOffsets;
};

/// A disc for tables whose rows are `pitch` pixels apart. PERR_NO_MEMORY, as a code or thrown by the lists.
[[nodiscard]] Result Vozirev_BuildDiscKernel(DiscKernel& kernel, int pitch, int radius);

/// The runs of at least two pixels above 128 in a square of odd size. The kernel may come out empty.
void Vozirev_BuildShapeKernel(DiscKernel& kernel, int pitch, ConstView<uint8_t> shape);

}  // namespace zeph
