// A rectified pair of known disparity, and the stereo stage run on it.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "stereo/stereo.h"

namespace zeph::test {

/// A randomly textured card before a randomly textured wall of another colour, with sensor noise.
struct TwoPlaneScene {
  TwoPlaneScene(Size size, int wallDisparity, int cardDisparity, double noiseSigma = 2);

  /// The stage's input, which points into the scene: over the full frame and without points.
  StereoStageInput input() const;

  int disparityAt(int x, int y) const;

  /// Whether both views see the pixel, and all within `margin` of it belong to the same plane.
  bool isClear(int x, int y, int margin) const;

  /// Exact matches of `count` clear pixels.
  std::vector<PointPair> points(int count) const;

  Size size;
  int wall;
  int card;
  cv::Rect cardRect;  ///< in the main view
  ImageMat luma, chroma, aux;
};

/// The diamond that touches the middle of each side of an image.
struct DiamondRegion {
  explicit DiamondRegion(Size size);

  void restrict(StereoStageInput& input) const;

  std::vector<PixelSpan> rows, columns;
};

struct StereoResult {
  /// Stereo_CalcDisparity into this record, with the preset of the mode and, unless it is 0, another cost kind.
  Result match(TaskPool* pool, const StereoStageInput& input, int mode = STEREO_MODE_SEMI_GLOBAL, uint32_t kind = 0,
               const DepthCamInput* depth = nullptr, MemMgr* memory = nullptr);

  /// The checked disparity in pixels; NaN where there is none.
  double disparityAt(int x, int y) const;

  /// The share of the scene's clear pixels, well inside `rows` if given, that are within 1 pixel of the truth.
  double shareCorrect(const TwoPlaneScene& scene, RowRangeList rows = {}) const;

  int32_t count = 0, offset = 0;
  ImageMat checked, raw, confidence, texture;
};

}  // namespace zeph::test
