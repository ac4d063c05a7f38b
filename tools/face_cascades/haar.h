// Reads OpenCV's cascades of Haar stumps over 20 x 20 windows.
#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace zeph::face {

/// Values are over the count of the window's inner pixels times their standard deviation.
struct Decision {
  double threshold = 0;
  double below = 0;  ///< the vote for a value under the threshold
  double above = 0;
};

/// The first rectangle has weight -1, and the others, which lie in it, balance that.
struct HaarStump {
  std::vector<cv::Rect> rects;
  Decision decision;
};

struct HaarStage {
  double threshold = 0;
  std::vector<HaarStump> stumps;
};

using HaarCascade = std::vector<HaarStage>;

/// Throws if it cannot.
HaarCascade ReadHaarCascade(const std::string& path);

}  // namespace zeph::face
