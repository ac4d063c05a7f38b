// Hand-held bursts of a synthetic scene, with known motion and noise.
#pragma once

#include <vector>

#include "support/images.h"

namespace zeph::test {

struct BurstSettings {
  uint32_t format = PIXEL_NV21;  ///< NV12, NV21 or I420
  Size size{256, 256};
  /// One for each frame: what lies at (x, y) in a frame without a shift lies at (x, y) + shift. At most 64 pixels.
  std::vector<cv::Point2d> shifts{{0, 0}, {4, -2}, {-6, 2}, {2, 8}};
  double noise = 5;      ///< standard deviation in grey levels, of luma and chroma
  cv::Rect object;       ///< a bright rectangle in the scene of frame 0, if not empty
  cv::Point objectStep;  ///< how far it moves from each frame to the next
  unsigned seed = 1;
};

struct Burst {
  std::vector<TestImage> frames;
  TestImage clean;  ///< frame 0 without its noise

  std::vector<PlaneImage> descriptors() const { return {frames.begin(), frames.end()}; }
};

/// The scene has smooth shading and colour, and overlapping rectangles whose corners a tracker can follow.
Burst MakeBurst(const BurstSettings& settings);

/// Peak signal-to-noise ratio of one plane in dB, leaving out `border` bytes on every side.
double PlanePsnr(const PlaneImage& actual, const PlaneImage& expected, int plane = 0, int border = 16);

}  // namespace zeph::test
