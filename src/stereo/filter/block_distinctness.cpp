/*
 * Slides the block around a point sideways along its own rows and returns the cheapest cost among
 * the shifts, so a high result means that no block nearby looks alike. Both public functions run
 * the same search, left and right, with the cost chosen at compile time. The caller must keep the
 * centre at least the block radius from each border, as the block is read without a check.
 */
#include "stereo/filter/block_distinctness.h"

#include <array>

#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kBlockSize = 2 * kPointBlockRadius + 1;
// No real cost exceeds this, so std::min passes over a side without candidates, and a block with
// none at all counts as distinct.
constexpr int kNoCost = kBlockSize * kBlockSize * 255;
constexpr int kLargestShift = 40;  // pixels

/// The shifts of one side, which are compared all at once.
constexpr int kShifts = kLargestShift - kPointBlockRadius;
static_assert(kShifts <= kVolumeLaneMultiple, "the unused ones are read from behind the row");

template <bool kWithCensus>
ZEPH_VECTORISED int MinCostAmong(const BlockFeatures& features, Point centre, RowRange candidates) {
  if (candidates.empty()) return kNoCost;
  const int shift = candidates.begin - centre.x;
  const ptrdiff_t step = features.census.planeStep();
  std::array<uint32_t, kShifts> costs{};
  for (int y = centre.y - kPointBlockRadius; y <= centre.y + kPointBlockRadius; ++y) {
    const uint8_t* mean = features.mean.plane(0).row(y);
    const uint8_t* census = kWithCensus ? features.census.plane(0).row(y) : nullptr;
    std::array<uint16_t, kShifts> rowCosts{};
    for (ptrdiff_t x = centre.x - kPointBlockRadius; x <= centre.x + kPointBlockRadius; ++x) {
      for (int i = 0; i < kShifts; ++i) {
        const ptrdiff_t other = x + shift + i;
        const uint8_t own = mean[x], shifted = mean[other];
        uint8_t cost = std::max(own, shifted) - std::min(own, shifted);
        if constexpr (kWithCensus) {
          // At most 63 from the quartered difference and 24 from the census bits: 87 fits the
          // byte.
          cost = (cost >> 2) + Census_CountBits(census[x] ^ census[other], census[x + step] ^ census[other + step],
                                                census[x + 2 * step] ^ census[other + 2 * step]);
        }
        rowCosts[i] += cost;
      }
    }
    for (int i = 0; i < kShifts; ++i) costs[i] += rowCosts[i];
  }
  // Lanes past the candidates are summed too but must not count. With the centre at 20 the left
  // side has 4 candidates, 8 to 11, and the lane at i = 12 compares the block with itself, at cost
  // 0.
  return static_cast<int>(*std::min_element(costs.begin(), costs.begin() + candidates.size()));
}

template <bool kWithCensus>
int MinShiftedCost(const BlockFeatures& features, Point centre) {
  const int limit = features.mean.plane(0).width - kPointBlockRadius;
  // The sides are not symmetric: 8 to the right is tried, 8 to the left is not.
  const RowRange left{Clamp(centre.x - kLargestShift, kPointBlockRadius, limit), centre.x - kPointBlockRadius};
  const RowRange right{centre.x + kPointBlockRadius, Clamp(centre.x + kLargestShift, kPointBlockRadius, limit)};
  return std::min(MinCostAmong<kWithCensus>(features, centre, left),
                  MinCostAmong<kWithCensus>(features, centre, right));
}

}  // namespace

int Stereo_MinShiftedBlockCost(const BlockFeatures& features, Point centre) {
  return MinShiftedCost<true>(features, centre);
}

int Stereo_MinShiftedBlockSad(const BlockFeatures& features, Point centre) {
  return MinShiftedCost<false>(features, centre);
}

}  // namespace zeph
