/*
 * Builds a burst by drawing one random scene larger than the frame and sampling it once per shift.
 * MakeScene paints the scene, Capture moves it, draws the object, splits it into the planes of the
 * format, and StorePlane adds the noise. One generator runs through all steps, so a seed fixes the
 * whole burst and a change in the order of draws changes it.
 */
#include "support/burst.h"

#include <opencv2/imgproc.hpp>

namespace zeph::test {
namespace {

constexpr int kSceneMargin = 64;
constexpr int kPixelsPerRectangle = 900;
const cv::Scalar kObjectColour(235, 90, 170);

/// Y, U and V at full size.
cv::Mat MakeScene(Size frame, cv::RNG& random) {
  const cv::Size size(frame.width + 2 * kSceneMargin, frame.height + 2 * kSceneMargin);
  cv::Mat shading(size.height / 96 + 2, size.width / 96 + 2, CV_8UC3), scene;
  random.fill(shading, cv::RNG::UNIFORM, cv::Scalar(70, 105, 105), cv::Scalar(140, 150, 150));
  cv::resize(shading, scene, size, 0, 0, cv::INTER_CUBIC);
  // For a frame of 256 by 256 the scene is 384 by 384, which gives 163 rectangles.
  for (int count = size.area() / kPixelsPerRectangle; count > 0; --count) {
    // Values in braces are evaluated from left to right, which keeps the draws in a fixed order.
    const cv::Rect rect{random.uniform(0, size.width), random.uniform(0, size.height), random.uniform(8, 40),
                        random.uniform(8, 40)};
    // The patch shares its pixels with the scene, so the addition below changes the scene itself.
    // The intersection cuts off what sticks out.
    cv::Mat patch = scene(rect & cv::Rect({}, size));
    const double sign = count % 2 ? 1 : -1;
    patch += cv::Scalar(sign * random.uniform(15, 45), 0, 0);
  }
  cv::GaussianBlur(scene, scene, {3, 3}, 0.6);
  return scene;
}

void StorePlane(const cv::Mat& samples, double noise, cv::RNG& random, View<uint8_t> plane) {
  cv::Mat grain(plane.height, plane.width, CV_32F);
  random.fill(grain, cv::RNG::NORMAL, 0, noise);
  // An interleaved plane is treated as one channel of double width, so each byte gets its own
  // noise. The sum is rounded and clamped to 8 bits.
  cv::add(samples.reshape(1), grain, AsCvMat(plane), cv::noArray(), CV_8U);
}

TestImage Capture(const cv::Mat& scene, const BurstSettings& settings, int index, double noise, cv::RNG& random) {
  const cv::Point2d shift = settings.shifts[index];
  // Without a shift, scene point (64, 64) lands on frame point (0, 0).
  const cv::Matx23d toFrame(1, 0, shift.x - kSceneMargin, 0, 1, shift.y - kSceneMargin);
  cv::Mat view, yuv[3];
  cv::warpAffine(scene, view, toFrame, {settings.size.width, settings.size.height}, cv::INTER_CUBIC);
  // The object follows the shift rounded to whole pixels, plus its own step for each frame.
  cv::rectangle(view, settings.object + settings.objectStep * index + cv::Point(shift), kObjectColour, cv::FILLED);
  cv::split(view, yuv);
  for (int channel : {1, 2}) cv::resize(yuv[channel], yuv[channel], view.size() / 2, 0, 0, cv::INTER_AREA);

  std::vector<cv::Mat> planes(yuv, yuv + 3);
  if (PixelFormat_IsSemiPlanar420(settings.format)) {
    // NV21 stores V before U.
    if (settings.format == PIXEL_NV21) std::swap(yuv[1], yuv[2]);
    planes = {yuv[0], cv::Mat()};
    cv::merge(yuv + 1, 2, planes[1]);
  }
  TestImage frame(settings.format, settings.size.width, settings.size.height);
  for (size_t plane = 0; plane < planes.size(); ++plane) StorePlane(planes[plane], noise, random, frame.plane(plane));
  return frame;
}

}  // namespace

Burst MakeBurst(const BurstSettings& settings) {
  cv::RNG random(settings.seed);
  const cv::Mat scene = MakeScene(settings.size, random);
  // The clean frame uses the first shift, so there must be at least one.
  Burst burst{{}, Capture(scene, settings, 0, 0, random)};
  for (size_t index = 0; index < settings.shifts.size(); ++index) {
    burst.frames.push_back(Capture(scene, settings, index, settings.noise, random));
  }
  return burst;
}

// The border counts bytes: in an interleaved chroma plane 16 of them are 8 pairs across, but 16
// rows down.
double PlanePsnr(const PlaneImage& actual, const PlaneImage& expected, int plane, int border) {
  const auto inner = [&](const PlaneImage& image) {
    const View<uint8_t> bytes = PlaneImage_Plane(image, plane);
    return AsCvMat(bytes.crop({border, border, bytes.width - border, bytes.height - border}));
  };
  return cv::PSNR(inner(actual), inner(expected));
}

}  // namespace zeph::test
