// Disparities inside the matcher: signed sixteenths of a pixel (Q4), with markers below the search range.
#pragma once

#include <cstdint>

#include "base/owners.h"
#include "engine/image/confidence.h"
#include "stereo/stereo.h"

namespace zeph {

inline constexpr int kMaxDisparities = 128;

constexpr int16_t Disparity_ToQ4(int pixels) { return static_cast<int16_t>(pixels * 16); }

/// Rounds down.
constexpr int Disparity_ToPixels(int q4) { return q4 >> 4; }

/// Why a pixel has no disparity, as a count of pixels below the search minimum.
enum class DisparityMarker {
  kNoCandidate = 1,
  kOccluded = 2,  ///< the only one that is ever filled again
  kMismatched = 3,
  kSpeckle = 4,
  kUnsupportedNear = 5,
  kOutOfRange = 6,
  kHoleHighlight = 8,  ///< bright, and in a hole of the depth camera
  kDepthShadow = 9,
  kOutside = 16,  ///< not in the region
};

constexpr int16_t Disparity_Marker(int minDisparity, DisparityMarker marker) {
  return Disparity_ToQ4(minDisparity - static_cast<int>(marker));
}

/// A closed interval of Q4 values.
struct DisparityBounds {
  int low = 0;
  int high = 0;

  constexpr bool contains(int q4) const { return q4 >= low && q4 <= high; }
  bool operator==(const DisparityBounds&) const = default;
};

/// What a matching yields at its working size.
struct StereoWorkingMaps {
  Plane<int16_t> winner;     ///< before any check
  Plane<int16_t> checked;    ///< after the left-right check, and then the filters
  Plane<int16_t> rightView;  ///< the winners as the auxiliary view sees them
  Plane<uint16_t> uniqueness;
  Plane<uint8_t> texture;

  [[nodiscard]] Result allocate(Size size, MemMgr* memory = nullptr) {
    for (Plane<int16_t>* plane : {&winner, &checked, &rightView}) RETURN_IF_FAILED(plane->allocate(size, memory));
    RETURN_IF_FAILED(uniqueness.allocate(size, memory));
    return texture.allocate(size, memory);
  }
};

}  // namespace zeph
