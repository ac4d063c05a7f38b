#include "support/hand_scene.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace zeph::test {

cv::Mat4b OpenHand() {
  cv::Mat4b hand = cv::imread(SUPPORT_FOLDER "/open_hand.png", cv::IMREAD_UNCHANGED);
  if (hand.empty()) throw std::runtime_error("cannot read " SUPPORT_FOLDER "/open_hand.png");
  return hand;
}

HandScene DrawHandScene(cv::Size size, cv::Point corner, int side) {
  HandScene scene{cv::Mat3b(size), cv::Mat1b(size, 0), {}};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      scene.picture(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(60 + 40 * x / size.width),
                                      cv::saturate_cast<uint8_t>(90 + 50 * y / size.height), 70);
    }
  }
  cv::Mat noise(size, CV_8UC3);
  cv::RNG(7).fill(noise, cv::RNG::NORMAL, 0, 6);
  scene.picture += noise;
  if (side == 0) return scene;

  cv::Mat4b hand;
  cv::resize(OpenHand(), hand, {side, side}, 0, 0, cv::INTER_LINEAR);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const cv::Vec4b pixel = hand(y, x);
      cv::Vec3b& out = scene.picture(corner.y + y, corner.x + x);
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((pixel[c] * pixel[3] + out[c] * (255 - pixel[3])) / 255);
      scene.hand(corner.y + y, corner.x + x) = pixel[3] > 127 ? 255 : 0;
    }
  }
  scene.box = cv::boundingRect(scene.hand);
  return scene;
}

TestImage ToNv21(const cv::Mat3b& picture) {
  cv::Mat3b ycrcb, halved;
  cv::cvtColor(picture, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::resize(ycrcb, halved, {}, 0.5, 0.5, cv::INTER_AREA);
  TestImage image(PIXEL_NV21, picture.cols, picture.rows);
  cv::Mat luma = AsCvMat(image.plane(0)), pairs = AsCvMat(image.plane(1).as<Pixel2>());
  cv::extractChannel(ycrcb, luma, 0);
  cv::mixChannels(halved, pairs, std::vector<int>{1, 0, 2, 1});  // V first
  return image;
}

double Overlap(const cv::Rect& a, const cv::Rect& b) {
  const double common = (a & b).area();
  return common / (a.area() + b.area() - common);
}

}  // namespace zeph::test
