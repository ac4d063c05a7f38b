// Textured scenes of known depth, as the two cameras of IdealPair(size, degree) see them.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "support/images.h"

namespace zeph::test {

/// A flat card that faces the cameras.
struct SceneCard {
  cv::Rect2d area;       ///< in the main frame, as shares of its width and height
  double disparity = 0;  ///< in pixels of the frames
  uint8_t u = 128, v = 128;
};

struct StereoScene {
  Size size;
  double degree = 0;  ///< the aux camera's direction: 0 right, 90 above, and anything between

  /// Far to near. The first is the backdrop, which fills both views whatever its area.
  std::vector<SceneCard> cards;

  // What the calibration does not know about the aux camera.
  double auxRoll = 0;      ///< degrees about the frame's centre
  double auxRowShift = 0;  ///< pixels across the baseline; downward at degree 0
  double auxScale = 1;     ///< about the frame's centre
  double auxGain = 1;

  double noise = 1;  ///< standard deviation in grey levels
  uint32_t format = PIXEL_NV21;
  unsigned seed = 1;

  /// The true disparity at a position of the main frame.
  double disparityAt(cv::Point2d main) const;

  /// Where the aux camera sees that point, or would if nothing hid it.
  cv::Point2d toAux(cv::Point2d main) const;

  /// disparityAt as floats on a grid that covers the main frame, still in pixels of the frames.
  cv::Mat disparityMap(Size grid) const;
};

/// A backdrop, two cards at the sides and the nearest one in the centre, with disparities of 0.8, 1.6, 2.4 and 3.2
/// percent of the longer side.
StereoScene CardScene(Size size, double degree = 0);

struct StereoFrames {
  TestImage main;
  TestImage aux;
};

/// The texture has detail in both directions at every scale from three thousandths of the longer side (at least three
/// pixels) upward, and no luma is 0.
StereoFrames RenderStereoScene(const StereoScene& scene);

}  // namespace zeph::test
