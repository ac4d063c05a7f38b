// Between OpenCV's pictures and the NV21 frames that a camera delivers.
#pragma once

#include <zephlens.h>

#include <opencv2/imgproc.hpp>

struct Frame {
  explicit Frame(cv::Size size) : luma(size, CV_8UC1), chroma(size / 2, CV_8UC2) {}

  /// The sides of `bgr` are even.
  explicit Frame(const cv::Mat& bgr) : Frame(bgr.size()) {
    cv::Mat ycrcb, fullChroma(bgr.size(), CV_8UC2);
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    // Channel 0 goes to luma, 1 and 2 to the chroma pair. OpenCV's order is Cr before Cb, which is
    // NV21's V before U.
    cv::mixChannels(ycrcb, std::vector{luma, fullChroma}, {0, 0, 1, 1, 2, 2});
    cv::resize(fullChroma, chroma, chroma.size(), 0, 0, cv::INTER_AREA);
  }

  cv::Mat toBgr() const {
    cv::Mat fullChroma, picture;
    cv::resize(chroma, fullChroma, luma.size());
    cv::merge(std::vector{luma, fullChroma}, picture);
    cv::cvtColor(picture, picture, cv::COLOR_YCrCb2BGR);
    return picture;
  }

  cv::Mat luma, chroma;
  // Borrows the planes above, and must be declared after them because its initialisers read them.
  // Both pitches are luma.cols: half as many chroma pairs, two bytes each.
  PlaneImage image{PIXEL_NV21, luma.cols, luma.rows, {luma.data, chroma.data}, {luma.cols, luma.cols}};
};
