/*
 * Paints a face from filled ellipses whose places and radii are fractions of the side, and turns
 * upright pictures into the numbered rotations.
 */
#include "support/drawn_face.h"

#include <opencv2/imgproc.hpp>

namespace zeph::test {

void DrawFace(const cv::Mat& image, cv::Point centre, int side) {
  const auto blot = [&](double x, double y, double w, double h, int grey) {
    cv::ellipse(image, centre + cv::Point(cv::Point2d(x, y) * side), cv::Size(cv::Size2d(w * side, h * side)), 0, 0,
                360, grey, cv::FILLED);
  };
  blot(0, 0, 0.42, 0.58, 190);
  for (const double x : {-0.19, 0.19}) {
    blot(x, -0.12, 0.11, 0.06, 70);
    blot(x, -0.22, 0.13, 0.025, 100);
  }
  blot(0, 0.13, 0.08, 0.025, 130);
  blot(0, 0.29, 0.15, 0.035, 95);
  // Softens the whole image, so drawing a second face blurs the first again.
  cv::GaussianBlur(image, image, {}, side / 30.0);
}

cv::Mat Turned(const cv::Mat& upright, int rotation) {
  constexpr cv::RotateFlags kTurns[] = {cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180};
  cv::Mat turned = upright.clone();
  // Rotation 2 takes kTurns[0]; 1 or less leaves the clone upright.
  if (rotation > 1) cv::rotate(upright, turned, kTurns[rotation - 2]);
  return turned;
}

}  // namespace zeph::test
