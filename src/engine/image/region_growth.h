// Connected regions of a plane: the walk that the speckle filters, the hole fills and the region labels share.
#pragma once

#include <cstdint>
#include <span>

#include "base/owners.h"

namespace zeph {

struct RegionPixel {
  uint16_t x;
  uint16_t y;
};

/// Grows 4-connected regions in a plane of at most 65535 pixels a side. Each pixel joins at most one region. For a band
/// of rows, use one grower per band over `view.rows(band)`.
class RegionGrower {
 public:
  /// Starts with every pixel unclaimed. PERR_NO_MEMORY without memory.
  [[nodiscard]] Result allocate(Size size, MemMgr* memory = nullptr) {
    RETURN_IF_FAILED(claimed_.allocateZeroed(size, memory));
    return pixels_.allocate(static_cast<size_t>(size.width) * size.height, memory);
  }

  bool isClaimed(int x, int y) const { return claimed_.at(x, y) != kUnclaimed; }

  /// The pixels of the region around an unclaimed seed, valid until the next call. `joins(from, to)` is asked once for
  /// every contact between a pixel of the region and an unclaimed neighbour, so it also sees the region's border.
  template <typename Joins>
  std::span<const RegionPixel> grow(Point seed, const Joins& joins) {
    size_t count = 0;
    claim(seed, kClaimed, count);
    for (size_t next = 0; next < count; ++next) {
      forEachNeighbour(pixels_[next], [&](Point from, Point to) {
        if (!isClaimed(to.x, to.y) && joins(from, to)) claim(to, kClaimed, count);
      });
    }
    return {pixels_.data(), count};
  }

  /// For a grower that only looks for small regions, with a symmetric `joins`: the region around an unclaimed seed if
  /// it has at most `maxSize` pixels, else nothing. The walk ends as soon as the region is known to be larger, which
  /// seeds taken in raster order mostly show at once. Whatever it reached stays claimed.
  template <typename Joins>
  std::span<const RegionPixel> growIfSmall(Point seed, size_t maxSize, const Joins& joins) {
    // A small region is claimed whole, so a claimed pixel that joins the seed's is part of a large one.
    if (seed.x > 0 && isClaimed(seed.x - 1, seed.y) && joins(seed, Point{seed.x - 1, seed.y})) {
      claimed_.at(seed.x, seed.y) = kClaimed;
      return {};
    }
    size_t count = 0;
    bool isLarge = false;
    claim(seed, kGrowing, count);
    for (size_t next = 0; next < count && !isLarge; ++next) {
      forEachNeighbour(pixels_[next], [&](Point from, Point to) {
        const uint8_t state = claimed_.at(to.x, to.y);
        if (state == kGrowing || !joins(from, to)) return;
        if (state == kUnclaimed) claim(to, kGrowing, count);
        isLarge |= state == kClaimed;
      });
      isLarge |= count > maxSize;
    }
    for (size_t i = 0; i < count; ++i) claimed_.at(pixels_[i].x, pixels_[i].y) = kClaimed;
    return {pixels_.data(), isLarge ? 0 : count};
  }

 private:
  enum : uint8_t { kUnclaimed, kClaimed, kGrowing };

  void claim(Point pixel, uint8_t state, size_t& count) {
    claimed_.at(pixel.x, pixel.y) = state;
    pixels_[count++] = {static_cast<uint16_t>(pixel.x), static_cast<uint16_t>(pixel.y)};
  }

  template <typename Visit>
  void forEachNeighbour(RegionPixel pixel, const Visit& visit) const {
    const Point from{pixel.x, pixel.y};
    if (from.y + 1 < claimed_.height) visit(from, Point{from.x, from.y + 1});
    if (from.y > 0) visit(from, Point{from.x, from.y - 1});
    if (from.x + 1 < claimed_.width) visit(from, Point{from.x + 1, from.y});
    if (from.x > 0) visit(from, Point{from.x - 1, from.y});
  }

  Plane<uint8_t> claimed_;
  Buffer<RegionPixel> pixels_;
};

/// Scans a plane in raster order and grows a region from each unclaimed pixel for which `isSeed(Point)` holds, with
/// `joins` as in RegionGrower::grow. `onRegion(std::span<const RegionPixel>)` gets each region as soon as it is whole,
/// its seed first: there it is measured, filled or labelled. PERR_NO_MEMORY before any call.
template <typename IsSeed, typename Joins, typename OnRegion>
[[nodiscard]] Result Region_ForEach(Size size, MemMgr* memory, const IsSeed& isSeed, const Joins& joins,
                                    const OnRegion& onRegion) {
  RegionGrower grower;
  RETURN_IF_FAILED(grower.allocate(size, memory));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      if (!grower.isClaimed(x, y) && isSeed(Point{x, y})) onRegion(grower.grow({x, y}, joins));
    }
  }
  return POK;
}

/// Sets the pixels of a region.
template <typename T>
void Region_Fill(std::span<const RegionPixel> region, View<T> dst, std::type_identity_t<T> value) {
  for (const RegionPixel pixel : region) dst.at(pixel.x, pixel.y) = value;
}

}  // namespace zeph
