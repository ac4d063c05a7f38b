// Fixed pseudo-random values in 0..32767, so that the same frames always register alike.
#pragma once

#include <array>
#include <cstdint>

namespace zeph {

/// Places the points that top up a cell with too few corners.
extern const std::array<int16_t, 8000> kTopUpTable;

/// Draws the samples of the robust fits.
extern const std::array<int16_t, 5000> kSampleTable;

}  // namespace zeph
