// The horizontal Sobel gradient of planes with at least two rows, which are mirrored at the top and the bottom.
#pragma once

#include "stereo/region/region.h"

namespace zeph {

/// Where the matcher clips gradients, and thereby what a flat area reads.
inline constexpr int kSobelClip = 31;

/// Row y of `dst` is the gradient of row rowMap[y] of `src` (without a map, of row y), clipped to +-clip and raised by
/// clip. The outermost columns, and those outside the source row's span in `srcRanges` if given, count as flat.
void Stereo_PrefilterXSobelRangeRows(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, RowRangeList srcRanges,
                                     IndexMap rowMap, int clip);

inline void Stereo_PrefilterXSobelRows(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, IndexMap rowMap,
                                       int clip) {
  Stereo_PrefilterXSobelRangeRows(pool, src, dst, {}, rowMap, clip);
}

inline void Stereo_PrefilterXSobelClip(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, RowRangeList ranges,
                                       int clip) {
  Stereo_PrefilterXSobelRangeRows(pool, src, dst, ranges, {}, clip);
}

inline void Stereo_PrefilterXSobel(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int clip) {
  Stereo_PrefilterXSobelRangeRows(pool, src, dst, {}, {}, clip);
}

/// The gradient itself; 0 in the outermost columns.
void Stereo_SobelXS16(TaskPool* pool, ConstView<uint8_t> src, View<int16_t> dst);

/// The mean over 2 radius + 1 pixels square, truncated toward zero, with replicated borders. PERR_NO_MEMORY.
Result Stereo_BoxMeanS16(TaskPool* pool, ConstView<int16_t> src, View<int16_t> dst, int radius);

}  // namespace zeph
