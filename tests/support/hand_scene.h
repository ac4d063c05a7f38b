// A drawn hand on a drawn background: what the hand detector and the hand segmentation net must find.
#pragma once

#include <opencv2/core.hpp>

#include "support/images.h"

namespace zeph::test {

struct HandScene {
  cv::Mat3b picture;
  cv::Mat1b hand;  ///< 255 where the hand is, of the picture's size
  cv::Rect box;    ///< around the hand
};

/// An open hand, 100 x 100, with an alpha plane that is 255 on the hand.
cv::Mat4b OpenHand();

/// A grey-green background of gentle gradients and noise, of the given size, with the hand `side` pixels square at
/// `corner`, or without it when `side` is 0.
HandScene DrawHandScene(cv::Size size, cv::Point corner, int side);

/// As a camera gives it: full-range BT.601, chroma averaged over 2 x 2. The size must be even.
TestImage ToNv21(const cv::Mat3b& picture);

/// Intersection over union.
double Overlap(const cv::Rect& a, const cv::Rect& b);

}  // namespace zeph::test
