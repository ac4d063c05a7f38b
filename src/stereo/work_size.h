// Byte budgets for the memory manager that a step is given. They are estimates: a manager that runs out turns to the
// heap.
#pragma once

#include "stereo/region/region.h"

namespace zeph {

// One byte for each pair of horizontal neighbours and each pair of vertical ones: 4 x 3 pixels
// give 3 * 3 + 2 * 4 = 17.
constexpr int64_t Stereo_GetCrossArmsWorkSize(int64_t width, int64_t height) {
  return (width - 1) * height + (height - 1) * width;
}

// The same as 11 bytes per pixel of a plane two rows taller, plus 16.
constexpr int64_t Stereo_GetSupportTextureWorkSize(int64_t height, int64_t width) {
  return (11 * height + 22) * width + 16;
}

constexpr int64_t Stereo_GetNearCheckWorkSize(int64_t height, int64_t width) { return (6 * height + 12) * width + 8; }

constexpr int64_t Stereo_GetSpeckleWorkSize(int64_t width, int64_t height) { return 9 * width * height; }

// The features are counted at full size and the speckle filter at working size. Only the larger of
// the two enters, so the budget holds while they do not need their memory at the same time.
constexpr int64_t Stereo_GetCheckRangeByPointsWorkSize(int64_t height, int64_t width, int64_t fullHeight,
                                                       int64_t fullWidth, bool enabled) {
  const int64_t features = 5 * fullWidth * fullHeight + (fullWidth + 4) * (fullHeight + 4);
  return enabled ? std::max(Stereo_GetSpeckleWorkSize(width, height), features) + 2 * width * height + 4096 : 0;
}

constexpr int64_t Stereo_GetBlockMatchAWorkSize(int64_t window, int64_t width, int64_t count) {
  return 4 * (width * (count + 1) * window + 6 * width + 2 * (count * (width + 1) + width * (count + 1))) + 16;
}

// The steps on volumes, which have `count` disparities. The budgets include whole intermediate volumes.

constexpr int64_t Stereo_GetCrossCostWorkSize(int64_t height, int64_t width, int64_t count) {
  return 2 * (4 * width + 4 + (height + 1) * width * count) + 4 * count * (4 * width + 4);
}

constexpr int64_t Stereo_GetCostSumsWorkSize(int64_t height, int64_t width, int64_t count) {
  return std::max(2 * (height + 1) * width, 2 * count * (4 * width + 4)) + 4 * count * (height + 1) * width;
}

constexpr int64_t Stereo_GetCrossCostRowsWorkSize(int64_t width, ColRangeList columns, int64_t count) {
  int64_t entries = 0;
  // A span takes one entry more than it has rows, and an empty one takes none: spans of 3, 0 and 5
  // rows give 4 + 0 + 6 = 10.
  for (const PixelSpan column : columns) entries += column.empty() ? 0 : column.size() + 1;
  return 4 * width + (4 * count + 2) * (8 * width + 8) + 2 * entries * count;
}

constexpr int64_t Stereo_GetSgmBWorkSize(int64_t height, int64_t width, int64_t count, bool u8Form, bool sumFitsU8) {
  const int64_t states = 2 * ((width + 1) * (count + 3) + width * (2 * count + 5));
  // In the 8-bit form, a sum too large for 8 bits needs a second byte, hence the fourth share: 64
  // entries take 256 bytes instead of 192. The 16-bit form doubles three shares to 384.
  const int64_t volumes = (u8Form && !sumFitsU8 ? 4 : 3) * width * height * count;
  return (states + volumes) * (u8Form ? 1 : 2) + (width + 2) * (height + 2);
}
inline constexpr auto& Stereo_GetSgmB2WorkSize = Stereo_GetSgmBWorkSize;

inline int64_t Stereo_GetSgmAWorkSize(int64_t height, int64_t width, RowRangeList rows, int64_t count, bool u8Form,
                                      bool sumFitsU8) {
  const int64_t states = 2 * ((width + 1) * (count + 2) + width * (2 * count + 5));
  // Only the pixels of `rows` count here, so narrow ranges shrink the volumes, while the row sums
  // below still span the full width.
  const int64_t volumes = 4 * Stereo_CountRowRangePixels(rows) * count;
  const int64_t rowSums = (sumFitsU8 ? 8 : 18) * width * count;
  return (states + volumes) * (u8Form ? 1 : 2) + rowSums + 4 * height + (width + 2) * (height + 2);
}

}  // namespace zeph
