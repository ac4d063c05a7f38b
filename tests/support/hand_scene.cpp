/*
 * Composes repeatable test pictures with known answers: a hand with an alpha plane is scaled and
 * blended over a noisy gradient, and its mask and box come from that same alpha. The seeds are
 * fixed, so equal arguments give equal pictures. ToNv21 converts such a picture to a camera's
 * layout, and Overlap scores one box against another.
 */
#include "support/hand_scene.h"

#include <opencv2/imgproc.hpp>

namespace zeph::test {

cv::Mat4b OpenHand() {
  // Fingers up: a palm, four fingers fanned a little, and a thumb to the left.
  cv::Mat1b shape(100, 100, uint8_t{0});
  const auto capsule = [&](cv::Point from, cv::Point to, int width) {
    cv::line(shape, from, to, 255, width, cv::LINE_AA);
  };
  cv::ellipse(shape, {50, 64}, {21, 25}, 0, 0, 360, 255, cv::FILLED, cv::LINE_AA);
  capsule({36, 52}, {30, 16}, 10);
  capsule({46, 48}, {45, 8}, 11);
  capsule({56, 48}, {59, 10}, 11);
  capsule({65, 54}, {72, 22}, 9);
  capsule({34, 72}, {14, 50}, 11);
  cv::Mat1b blurred;
  cv::GaussianBlur(shape, blurred, {3, 3}, 0);
  cv::Mat4b hand(100, 100);
  cv::RNG noise(11);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const double light = 0.85 + 0.15 * (100 - y) / 100.0 + noise.gaussian(0.02);
      hand(y, x) = cv::Vec4b(cv::saturate_cast<uint8_t>(118 * light), cv::saturate_cast<uint8_t>(148 * light),
                             cv::saturate_cast<uint8_t>(205 * light), blurred(y, x));
    }
  }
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
  // The mask is all 0 and the box empty by now, and a resize to 0 x 0 would fail.
  if (side == 0) return scene;

  cv::Mat4b hand;
  cv::resize(OpenHand(), hand, {side, side}, 0, 0, cv::INTER_LINEAR);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const cv::Vec4b pixel = hand(y, x);
      // Nothing is clipped here: the square of `side` pixels at `corner` must lie inside the
      // picture.
      cv::Vec3b& out = scene.picture(corner.y + y, corner.x + x);
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((pixel[c] * pixel[3] + out[c] * (255 - pixel[3])) / 255);
      scene.hand(corner.y + y, corner.x + x) = pixel[3] > 127 ? 255 : 0;
    }
  }
  // Taken from the mask, so it is tighter than the pasted square, which has transparent margins.
  scene.box = cv::boundingRect(scene.hand);
  return scene;
}

TestImage ToNv21(const cv::Mat3b& picture) {
  cv::Mat3b ycrcb, halved;
  cv::cvtColor(picture, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::resize(ycrcb, halved, {}, 0.5, 0.5, cv::INTER_AREA);
  TestImage image(PIXEL_NV21, picture.cols, picture.rows);
  // Headers over the image's own planes: their size and type already fit the results, so OpenCV
  // writes in place instead of allocating.
  cv::Mat luma = AsCvMat(image.plane(0)), pairs = AsCvMat(image.plane(1).as<Pixel2>());
  cv::extractChannel(ycrcb, luma, 0);
  cv::mixChannels(halved, pairs, std::vector<int>{1, 0, 2, 1});  // V first
  return image;
}

double Overlap(const cv::Rect& a, const cv::Rect& b) {
  const double common = (a & b).area();
  // Two 10 x 10 boxes shifted by 5 share 50 of 150 pixels, which gives 1/3. At least one box must
  // have an area, or this is 0 / 0.
  return common / (a.area() + b.area() - common);
}

}  // namespace zeph::test
