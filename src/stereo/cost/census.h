// Census transforms: each pixel described by how its neighbours compare with it.
#pragma once

#include "stereo/cost/volume.h"

namespace zeph {

/// A few bytes per pixel, each kept in a plane of its own so that a vector holds one byte of many pixels. A census word
/// is cut into bytes from its first comparison on, which is the highest bit of plane 0.
class StereoFeatures {
 public:
  /// All zero, as are kVolumeLaneMultiple readable bytes behind each row.
  [[nodiscard]] Result allocate(Size size, int planeCount, MemMgr* memory = nullptr) {
    size_ = size;
    planeCount_ = planeCount;
    return bytes_.allocateZeroed({size.width + kVolumeLaneMultiple, size.height * planeCount}, memory);
  }

  int planeCount() const { return planeCount_; }

  /// The bytes from a pixel of one plane to the same pixel of the next.
  ptrdiff_t planeStep() const { return bytes_.pitch; }

  View<uint8_t> plane(int index) const {
    return {bytes_.row(index), size_.width, size_.height, bytes_.pitch * planeCount_};
  }

 private:
  Size size_;
  int planeCount_ = 0;
  Plane<uint8_t> bytes_;
};

inline constexpr int kCensus5x5Planes = 3;
inline constexpr int kWideCensusPlanes = 8;
inline constexpr int kGradientCensusPlanes = 6;

/// Which pixels of a source are transformed, and where their words go.
struct CensusTarget {
  const StereoFeatures& features;
  IndexMap rowMap;         ///< the source row of each feature row; empty for the same row
  RowRangeList srcRanges;  ///< the columns to transform in each source row; empty for all. Others keep their bytes.
  int firstColumn = 0;     ///< the feature column of source column 0
};

/// 24 bits, set for the neighbours that are darker than the centre, in raster order. The border is mirrored.
Result Stereo_CensusTransform5x5(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, const CensusTarget& target);
inline constexpr auto& Stereo_CensusTransform5x5Rows = Stereo_CensusTransform5x5;
inline constexpr auto& Stereo_CensusTransform5x5Direct = Stereo_CensusTransform5x5;
inline constexpr auto& Stereo_CensusTransformOffsetRows = Stereo_CensusTransform5x5;

/// The same over 9 rows and 7 columns: two words of 31 bits and a zero, the upper neighbours and the lower ones.
Result Stereo_CensusTransformWide(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> src, const CensusTarget& target);
inline constexpr auto& Stereo_CensusTransformWideRows = Stereo_CensusTransformWide;

/// Two words of 12 neighbours in 5 x 5, with two bits each: whether the neighbour is at least as bright as the centre,
/// and whether their gradients lie on opposite sides of the centre's mean gradient. `image` and `gradient` are readable
/// for 2 pixels around their views.
void Stereo_GradientCensus(TaskPool* pool, ConstView<uint8_t> image, ConstView<int16_t> gradient,
                           ConstView<int16_t> meanGradient, const CensusTarget& target);
inline constexpr auto& Stereo_GradientCensusRows = Stereo_GradientCensus;

/// The set bits of three bytes, in byte arithmetic that every vector unit has.
constexpr uint8_t Census_CountBits(uint8_t a, uint8_t b, uint8_t c) {
  const auto countPerNibble = [](uint8_t bits) -> uint8_t {
    const uint8_t pairs = bits - ((bits >> 1) & 0x55);
    return (pairs & 0x33) + ((pairs >> 2) & 0x33);
  };
  const uint8_t ones = countPerNibble(a ^ b ^ c);
  const uint8_t twos = countPerNibble((a & b) | ((a ^ b) & c));
  const uint8_t nibbles = ones + twos + twos;
  return (nibbles & 0x0F) + (nibbles >> 4);
}

}  // namespace zeph
