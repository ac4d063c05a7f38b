/*
 * Compares the feature bytes of two views and writes one cost byte per pixel and disparity. Each
 * cost type offers the number of planes it reads and a static Of for a single comparison.
 * FillVolume walks the region's rows and hands each to CostRow, which is instantiated per cost
 * type so that the comparison can be inlined into its loop.
 */
#include "stereo/cost/cost_rows.h"

#include <array>

#include "base/vectorised.h"

namespace zeph {
namespace {

template <int kPlaneCount>
struct HammingDistance {
  static constexpr int kPlanes = kPlaneCount;

  // `left` holds one pixel's bytes packed together, while those of `right` lie a plane step apart.
  static uint8_t Of(const uint8_t* left, const uint8_t* right, ptrdiff_t rightStep) {
    const auto differing = [&](int plane) -> uint8_t {
      // Planes are counted in threes, so 8 planes need a ninth operand in the last step; it is
      // zero and adds nothing.
      return plane < kPlanes ? left[plane] ^ right[plane * rightStep] : 0;
    };
    uint8_t distance = 0;
    for (int plane = 0; plane < kPlanes; plane += 3) {
      distance += Census_CountBits(differing(plane), differing(plane + 1), differing(plane + 2));
    }
    return distance;
  }
};

struct AbsoluteDifference {
  static constexpr int kPlanes = 1;

  static uint8_t Of(const uint8_t* left, const uint8_t* right, ptrdiff_t) {
    // Subtracting the smaller from the larger keeps the result within an unsigned byte.
    return std::max(*left, *right) - std::min(*left, *right);
  }
};

struct CensusAndSobel {
  static constexpr int kPlanes = kCensus5x5Planes + 1;
  static constexpr int kCensusWeight = 4;

  static uint8_t Of(const uint8_t* left, const uint8_t* right, ptrdiff_t rightStep) {
    // At most 24 differing bits give 96, which leaves 159 for the gradient difference before the
    // byte would wrap.
    return kCensusWeight * HammingDistance<kCensus5x5Planes>::Of(left, right, rightStep) +
           AbsoluteDifference::Of(left + kCensus5x5Planes, right + kCensus5x5Planes * rightStep, rightStep);
  }
};

/// Falling disparities are rising columns of the right view, so a pixel's costs come from one contiguous run of it.
template <typename Cost>
ZEPH_VECTORISED void CostRow(const uint8_t* __restrict left, ptrdiff_t leftStep, const uint8_t* __restrict right,
                             ptrdiff_t rightStep, IndexMap columns, int lanes, uint8_t* __restrict costs) {
  for (const int column : columns) {
    std::array<uint8_t, Cost::kPlanes> own;
    for (int plane = 0; plane < Cost::kPlanes; ++plane) own[plane] = left[plane * leftStep + column];
    for (int first = 0; first < lanes; first += kVolumeLaneMultiple) {
      // Whole blocks are read even if the disparity count is no multiple of 32. The up to 31
      // surplus reads at a row's end fall into the readable bytes that StereoFeatures keeps there.
      const uint8_t* others = right + column + first;
      for (int i = 0; i < kVolumeLaneMultiple; ++i) costs[i] = Cost::Of(own.data(), others + i, rightStep);
      costs += kVolumeLaneMultiple;
    }
  }
}

template <typename Cost>
void FillVolume(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs) {
  Stereo_ForEachRow(pool, costs.region(), [&](int y, PixelSpan span) {
    if (span.empty()) return;
    // Feature rows are already those of the volume, so `y` serves both; only columns still go
    // through `colMap`.
    CostRow<Cost>(pair.left.plane(0).row(y), pair.left.planeStep(), pair.right.plane(0).row(y) + pair.rightOrigin,
                  pair.right.planeStep(), colMap.subspan(span.first, span.size()), costs.lanes(),
                  costs.pixel(span.first, y));
  });
}

}  // namespace

void Stereo_CostHamming(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs) {
  FillVolume<HammingDistance<kCensus5x5Planes>>(pool, pair, colMap, costs);
}

void Stereo_CostHamming2(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs) {
  if (pair.left.planeCount() == kWideCensusPlanes) {
    FillVolume<HammingDistance<kWideCensusPlanes>>(pool, pair, colMap, costs);
  } else {
    // Any plane count other than the wide census's is read as six planes, so no other features may
    // be passed here.
    FillVolume<HammingDistance<kGradientCensusPlanes>>(pool, pair, colMap, costs);
  }
}

void Stereo_CostAbsDiff(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs) {
  FillVolume<AbsoluteDifference>(pool, pair, colMap, costs);
}

void Stereo_CostCensusSobel(TaskPool* pool, const FeaturePair& pair, IndexMap colMap, CostVolume& costs) {
  FillVolume<CensusAndSobel>(pool, pair, colMap, costs);
}

}  // namespace zeph
