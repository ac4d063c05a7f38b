// How the block matchers decide a pixel from its window sums, of which index 0 belongs to the largest disparity.
#pragma once

#include <cstdlib>
#include <limits>

#include "stereo/disparity.h"

namespace zeph {

template <typename Sum>
struct BlockWinner {
  int16_t disparity;  ///< Q4; among equal sums the largest wins
  Sum best;
  Sum rival;  ///< the least sum that is no direct neighbour of the best; all ones when there is none
};

template <typename Sum>
Sum Block_LeastSum(const Sum* sums, int begin, int end) {
  Sum least = std::numeric_limits<Sum>::max();
  for (int i = begin; i < end; ++i) least = std::min(least, sums[i]);
  return least;
}

/// The fraction comes from two lines of equal and opposite slope through the best sum and its neighbours.
template <typename Sum>
BlockWinner<Sum> Block_FindWinner(const Sum* sums, DisparityRange range) {
  const int count = range.numDisparities;
  const Sum best = Block_LeastSum(sums, 0, count);
  const int index = static_cast<int>(std::find(sums, sums + count, best) - sums);
  int offsetQ8 = 0;
  if (index > 0 && index < count - 1) {
    const int nearer = sums[index - 1] - best, farther = sums[index + 1] - best;
    offsetQ8 = DivideOrZero((farther - nearer) * 256, farther + nearer + std::abs(farther - nearer));
  }
  return {static_cast<int16_t>((256 * (range.maxDisparity() - index) + offsetQ8 + 15) >> 4), best,
          std::min(Block_LeastSum(sums, 0, index - 1), Block_LeastSum(sums, index + 2, count))};
}

}  // namespace zeph
