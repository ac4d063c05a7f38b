// Follows points from one plane into another with the pyramidal Lucas-Kanade method.
#pragma once

#include <cstdint>
#include <span>

#include "base/owners.h"
#include "base/task_pool.h"

namespace zeph {

/// A position or a displacement in pixels.
struct TrackPoint {
  float x = 0;
  float y = 0;

  TrackPoint operator+(TrackPoint other) const { return {x + other.x, y + other.y}; }
  TrackPoint operator-(TrackPoint other) const { return {x - other.x, y - other.y}; }
  TrackPoint operator*(float factor) const { return {x * factor, y * factor}; }
};

struct FeatureTrack {
  TrackPoint from;       ///< in the first plane
  TrackPoint to;         ///< in the second; meaningful when `tracked`
  bool tracked = false;  ///< cleared only by a failure at full resolution
  float error = 0;       ///< see TRACK_FLAG_MIN_EIG_ERROR; set to 0 when `from` lies outside the plane
};

enum TrackFlag : uint32_t {
  TRACK_FLAG_INITIAL_GUESS = 4,  ///< start from `to` instead of `from`
  TRACK_FLAG_MIN_EIG_ERROR = 8,  ///< `error` receives the smaller eigenvalue of the window's gradients, per pixel
};

struct TrackParams {
  Size window = {21, 11};
  int maxLevel = 3;  ///< pyramid levels above the plane itself
  int maxIterations = 30;
  uint32_t flags = 0;
  double epsilon = 0.01;            ///< a step of no more pixels than this ends the iterations
  double minEigThreshold = 0.0001;  ///< windows with less texture are not tracked
};

/// Fills in each track from its `from`. PERR_INVALID_ARG for planes of different sizes, no tracks, a negative level, a
/// window below 3 x 3 or a pyramid level that is not larger than the window; or PERR_NO_MEMORY.
Result RectRefine_TrackPyrLK(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> first, ConstView<uint8_t> second,
                             std::span<FeatureTrack> tracks, const TrackParams& params);

}  // namespace zeph
