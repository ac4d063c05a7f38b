#pragma once

#include <random>

#include "stereo/cost/volume.h"
#include "support/images.h"
#include "support/stereo_scene.h"

namespace zeph::test {

/// Runs `check(region)` for the full frame and for a diamond.
template <typename Check>
void ForFrameAndDiamond(Size size, const Check& check) {
  const DiamondRegion diamond(size);
  for (const StereoRegion& region : {StereoRegion{size}, StereoRegion{size, diamond.rows, diamond.columns}}) {
    SCOPED_TRACE(region.isRanged() ? "diamond" : "full frame");
    check(region);
  }
}

inline bool Contains(const StereoRegion& region, int x, int y) {
  return y >= 0 && y < region.size.height && region.row(y).contains(x);
}

/// Runs `visit(x, y)` on the pixels of a region in raster order, up to the first failure.
template <typename Visit>
void ForEachPixel(const StereoRegion& region, const Visit& visit) {
  for (int y = 0; y < region.size.height; ++y) {
    for (int x = region.row(y).first; x < region.row(y).end && !testing::Test::HasFailure(); ++x) visit(x, y);
  }
}

/// The padding is 0, so that it would win wherever it took part.
inline CostVolume RandomCosts(const StereoRegion& region, int count, int largest) {
  CostVolume costs;
  EXPECT_EQ(costs.allocate(region, count), POK);
  std::minstd_rand random(count);
  ForEachPixel(region, [&](int x, int y) {
    for (int i = 0; i < costs.lanes(); ++i) costs.pixel(x, y)[i] = i < count ? random() % (largest + 1) : 0;
  });
  return costs;
}

}  // namespace zeph::test
