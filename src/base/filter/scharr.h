// Scharr gradients (3-10-3 across, central difference along), as the feature trackers read them.
#pragma once

#include <cstdint>

#include "base/view.h"

namespace zeph {

/// 32 times the slope in grey levels per pixel.
struct ScharrGradient {
  int16_t dx;
  int16_t dy;
};

/// Writes the gradients of `columns` in row `y`, all inside the plane, to out[0 ... columns.size() - 1]. The plane is
/// mirrored without repeating its edge.
void ImgPlane_ScharrRow(ConstView<uint8_t> src, int y, RowRange columns, ScharrGradient* out);

}  // namespace zeph
