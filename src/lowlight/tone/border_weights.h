// How much of the extra gain a pixel keeps: less toward the corners, where lens shading has already raised the noise.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/geometry.h"

namespace zeph {

/// The top left quarter of an image as a grid of weights in 1/1024; the other quarters mirror it.
struct BorderWeightTable {
  static constexpr int kSide = 64;

  std::array<std::array<uint16_t, kSide>, kSide> weights{};
  Size cell;  ///< the pixels that share one weight; 0 for a side below 128
};

/// The weight is 1 within `radius` (1 reaches the middle of an edge) and falls from there with the squared distance, to
/// about 1 - `rate` in the corner. When not `enabled` it is 1 everywhere.
void LowLight_BuildBorderWeightTable(Size image, BorderWeightTable& table, bool enabled, float radius, float rate);

/// The table row that serves image row `y`.
int LowLight_BorderTableRow(const BorderWeightTable& table, int y, int height);

/// The weight of each column of image row `y`; `out` has the image's width.
void LowLight_BorderWeightRow(std::span<uint16_t> out, const BorderWeightTable& table, int y, int height);

}  // namespace zeph
