// One value for each pixel of a region and each disparity of the search range.
#pragma once

#include <type_traits>

#include "stereo/disparity.h"
#include "stereo/region/region.h"

namespace zeph {

/// A pixel's values are padded to a multiple of this, so that no kernel has a remainder to deal with.
inline constexpr int kVolumeLaneMultiple = 32;

/// Only the pixels of the region are stored, row after row. Index 0 of a pixel belongs to the largest disparity. The
/// padding between count() and lanes() may hold anything.
template <typename T>
class StereoVolume {
 public:
  /// Uninitialised values on the general heap; a block that is large enough is kept. The region's lists must outlive
  /// the volume. PERR_INVALID_ARG unless `count` is 1 to kMaxDisparities.
  [[nodiscard]] Result allocate(const StereoRegion& region, int count) {
    if (count < 1 || count > kMaxDisparities) return PERR_INVALID_ARG;
    region_ = region;
    count_ = count;
    lanes_ = AlignUp(count, kVolumeLaneMultiple);
    RETURN_IF_FAILED(rowOrigins_.allocate(region.size.height));
    ptrdiff_t pixels = 0;
    for (int y = 0; y < region.size.height; ++y) {
      rowOrigins_[y] = pixels - region.row(y).first;
      pixels += region.row(y).size();
    }
    const auto size = static_cast<size_t>(pixels) * lanes_;
    if (values_.size() >= size) return POK;
    return values_.allocate(size);
  }

  template <typename U>
  [[nodiscard]] Result allocateLike(const StereoVolume<U>& other) {
    return allocate(other.region(), other.count());
  }

  const StereoRegion& region() const { return region_; }
  int count() const { return count_; }

  /// The elements from one pixel of a row to the next.
  int lanes() const { return lanes_; }

  /// For a pixel of the region.
  T* pixel(int x, int y) { return values_.data() + (rowOrigins_[y] + x) * lanes_; }
  const T* pixel(int x, int y) const { return values_.data() + (rowOrigins_[y] + x) * lanes_; }

  /// The elements from a pixel of row y to the same column of a row `rows` further down, or of the nearest that exists.
  ptrdiff_t distanceDown(int y, int rows) const {
    return (rowOrigins_[Clamp(y + rows, 0, region_.size.height - 1)] - rowOrigins_[y]) * lanes_;
  }

 private:
  StereoRegion region_;
  int count_ = 0;
  int lanes_ = 0;
  Buffer<ptrdiff_t> rowOrigins_;  // in pixels: where column 0 of each row would lie
  Buffer<T> values_;
};

using CostVolume = StereoVolume<uint8_t>;
using RowRangeCostVolume = CostVolume;

/// Asks for the pixel that lies `distance` elements on, which need not exist. Volumes are far larger than the cache,
/// and the processor does not foresee a walk that takes a short piece of each row.
template <int kLanes, typename T>
void StereoVolume_Prefetch(const T* pixel, ptrdiff_t distance) {
  constexpr size_t kCacheLineBytes = 64;
  const uintptr_t address = reinterpret_cast<uintptr_t>(pixel) + distance * sizeof(T);
  for (size_t offset = 0; offset < kLanes * sizeof(T); offset += kCacheLineBytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(address + offset));
  }
}

/// Calls `body` with the lanes of a volume as a compile-time constant: its loops over a pixel become straight vector
/// code.
template <typename Body>
auto StereoVolume_WithLanes(int lanes, const Body& body) {
  static_assert(kMaxDisparities == 128 && kVolumeLaneMultiple == 32);
  if (lanes == 32) return body(std::integral_constant<int, 32>());
  if (lanes == 64) return body(std::integral_constant<int, 64>());
  if (lanes == 96) return body(std::integral_constant<int, 96>());
  return body(std::integral_constant<int, 128>());
}

}  // namespace zeph
