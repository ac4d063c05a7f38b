// A drawn scene that stands in for a camera: a vase before a street that recedes into strings of lights.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

struct Scene {
  cv::Mat left, right;  ///< BGR, rectified
  cv::Point nearFocus, farFocus;
};

Scene DrawScene();

/// Dim, noisy and slightly shaken exposures of a picture.
std::vector<cv::Mat> ShootBurst(const cv::Mat& picture, int count);
