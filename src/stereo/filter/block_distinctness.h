// How unlike its neighbours along the row a block of the main image is: a point match in a distinct block can be
// trusted.
#pragma once

#include "stereo/cost/census.h"

namespace zeph {

inline constexpr int kPointBlockRadius = 8;  // pixels

/// The 3 x 3 mean of an image, and its 5 x 5 census words where the census form is used.
struct BlockFeatures {
  StereoFeatures mean;
  StereoFeatures census;
};

// Both give the smallest cost between the 17 x 17 block around `centre`, which lies inside the image, and the blocks
// 9 to 40 pixels to its left and 8 to 39 pixels to its right; 17 * 17 * 255 when none of them fits.

/// The cost is the Hamming distance plus a quarter of the absolute difference, for each pixel.
int Stereo_MinShiftedBlockCost(const BlockFeatures& features, Point centre);

/// The cost is the absolute difference.
int Stereo_MinShiftedBlockSad(const BlockFeatures& features, Point centre);

}  // namespace zeph
