// The pixel work of the feature tracker: one window, in fixed point.
#pragma once

#include <cstdint>
#include <optional>

#include "base/filter/scharr.h"
#include "calib/online/tracker.h"

namespace zeph {

/// Sums of gradient products over a window, times 2^-20.
struct GradientMoments {
  float xx;
  float xy;
  float yy;
};

/// Holds a patch of the first plane with its gradients, and compares it with places in the second. Positions are those
/// of the window's top-left pixel. Outside a level the pixels are mirrored and the gradients are 0.
///
/// All arrays have rows of `stride_` entries back to back, so that each kernel is one flat loop.
class TrackWindow {
 public:
  [[nodiscard]] Result allocate(MemMgr* memory, Size size);

  /// Takes the patch at `position`. Nothing when the window lies wholly outside the level.
  std::optional<GradientMoments> takePatch(ConstView<uint8_t> level, TrackPoint position);

  /// The difference between the window at `position` and the patch, weighted by the patch's gradients, summed and
  /// times 2^-20. Nothing when the window lies wholly outside the level.
  std::optional<TrackPoint> measureMismatch(ConstView<uint8_t> level, TrackPoint position);

 private:
  std::optional<Point> originOf(ConstView<uint8_t> level, TrackPoint position) const;
  void loadPixels(ConstView<uint8_t> level, Point origin);
  void loadGradients(ConstView<uint8_t> level, Point origin);

  Size size_;
  int stride_ = 0;
  int length_ = 0;  ///< entries that the kernels work on
  Buffer<uint8_t> pixels_;
  Buffer<ScharrGradient> gradients_;
  Plane<int16_t> samples_;
};

}  // namespace zeph
