/*
 * Grows islands of similar disparities from seed pixels and overwrites the small ones with the
 * speckle marker. One routine does the work for a band of rows; the public functions differ in how
 * they cut the map into bands, where they seed and which pixels they allow to be marked. That
 * permission does not limit the growth, so an island is measured with its unmarkable pixels
 * included.
 */
#include "stereo/filter/speckles.h"

#include <cstdlib>

#include "engine/image/region_growth.h"

namespace zeph {
namespace {

constexpr int kSpeckleBands = 4;

/// `seedsOf(y)` gives spans that hold every pixel of row y for which `mayMark(x, y)` is true.
template <typename SeedsOf, typename MayMark>
Result FilterBand(MemMgr* memory, View<int16_t> disparity, RowRange band, const SpeckleParam& param,
                  const SeedsOf& seedsOf, const MayMark& mayMark) {
  // The grower works in rows of the band, while `seedsOf` and `mayMark` expect rows of the whole
  // map; hence band.begin is added wherever they are called.
  const View<int16_t> map = disparity.rows(band);
  RegionGrower grower;
  RETURN_IF_FAILED(grower.allocate(map.size(), memory));
  const int highestInvalid = Disparity_ToQ4(param.minDisparity);
  const int16_t marker = Disparity_Marker(param.minDisparity, DisparityMarker::kSpeckle);
  const auto joins = [=, maxDiff = param.maxDiff](Point from, Point to) {
    const int value = map.at(to.x, to.y);
    // Each pixel is compared with the neighbour it is reached from, not with the seed, so slopes
    // hold together: at a maxDiff of 32, the values 160, 190 and 220 form one island.
    return value > highestInvalid && std::abs(value - map.at(from.x, from.y)) <= maxDiff;
  };
  for (int y = 0; y < map.height; ++y) {
    const int16_t* row = map.row(y);
    for (const PixelSpan seeds : seedsOf(band.begin + y)) {
      for (int x = seeds.first; x < seeds.end; ++x) {
        // Pixels marked a moment ago are now below the limit, and claimed ones belong to an island
        // already examined; neither may seed another.
        if (row[x] <= highestInvalid || grower.isClaimed(x, y)) continue;
        for (const RegionPixel pixel : grower.growIfSmall({x, y}, param.maxSize, joins)) {
          if (mayMark(pixel.x, band.begin + pixel.y)) map.at(pixel.x, pixel.y) = marker;
        }
      }
    }
  }
  return POK;
}

template <typename MayMark>
Result FilterInBands(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                     const SpeckleParam& param, const MayMark& mayMark) {
  return RunBands(pool, kSpeckleBands, region.size.height, [&](RowRange band) {
    return FilterBand(
        memory, disparity, band, param, [&](int y) { return std::array{region.row(y)}; },
        [&](int x, int y) { return region.row(y).contains(x) && mayMark(x, y); });
  });
}

}  // namespace

Result Stereo_FilterSpecklesS16(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                const SpeckleParam& param) {
  return FilterInBands(pool, memory, region, disparity, param, [](int, int) { return true; });
}

Result Stereo_FilterSpecklesGated(TaskPool* pool, MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                  ConstView<uint8_t> texture, int textureThreshold, const SpeckleParam& param) {
  return FilterInBands(pool, memory, region, disparity, param,
                       [&](int x, int y) { return texture.at(x, y) < textureThreshold; });
}

Result Stereo_FilterSpecklesS16Serial(MemMgr* memory, const StereoRegion& region, View<int16_t> disparity,
                                      SpeckleFrame frame, const SpeckleParam& param) {
  const int height = region.size.height;
  const auto frameOf = [&](int y) {
    const PixelSpan span = region.row(y);
    const bool isWholeRow = !region.isRanged() && (y < frame.top || y >= height - frame.bottom);
    const int leftEnd = isWholeRow ? span.end : std::min<int>(span.first + frame.left, span.end);
    // The right span starts no earlier than the left one ends, so they never overlap. In a row of
    // 100 with widths 70 and 50 they are 0 to 70 and 70 to 100.
    return std::array{PixelSpan_Make(span.first, leftEnd),
                      PixelSpan_Make(std::max(leftEnd, span.end - frame.right), span.end)};
  };
  return FilterBand(memory, disparity, {0, height}, param, frameOf, [&](int x, int y) {
    const auto [left, right] = frameOf(y);
    return left.contains(x) || right.contains(x);
  });
}

}  // namespace zeph
