// Square medians for a short run of pixels: the unit of work of the plain and the masked median filters.
#pragma once

#include "base/view.h"

namespace zeph {

inline constexpr int kMedianBlockWidth = 32;

using MedianBlock = std::array<uint8_t, kMedianBlockWidth>;

/// The medians of the (2 radius + 1)^2 windows around (x, y) and the pixels that follow it, with replicated borders.
MedianBlock Median_OfBlock(ConstView<uint8_t> src, int x, int y, int radius);

/// The counts of a window's values, one by one and in sixteens.
struct MedianHistogram {
  std::array<uint32_t, 16> coarse;
  std::array<uint32_t, 256> fine;
};

/// The same median for one pixel. With `incremental` the histogram holds the window of (x - 1, y), and is moved on.
uint8_t Median_SlidingHistogram(ConstView<uint8_t> src, int x, int y, int radius, MedianHistogram& histogram,
                                bool incremental);

}  // namespace zeph
