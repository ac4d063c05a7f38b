// Planes and images for tests: padded like a camera's, and able to tell whether anything wrote outside them.
#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <vector>

#include "base/plane_image.h"
#include "base/view.h"

namespace zeph::test {

inline constexpr uint8_t kGuardByte = 0xA5;

/// Fills with uniform bytes in low..high; the same seed gives the same bytes.
void FillRandom(View<uint8_t> bytes, unsigned seed, int low = 0, int high = 255);

/// Whether the padding between the rows still holds kGuardByte.
bool IsPaddingIntact(ConstView<uint8_t> bytes);

/// A view that owns its pixels, with `padding` spare elements between the rows. The block ends with the last pixel, so
/// the address sanitizer sees any overrun. Everything starts as kGuardByte.
template <typename T>
class TestPlane : public View<T> {
 public:
  TestPlane(int columns, int rowCount, int padding = 5)
      : bytes_(std::max(ptrdiff_t{columns + padding} * rowCount - padding, ptrdiff_t{0}) * sizeof(T), kGuardByte) {
    static_cast<View<T>&>(*this) = {reinterpret_cast<T*>(bytes_.data()), columns, rowCount,
                                    (columns + padding) * ptrdiff_t{sizeof(T)}};
  }
  TestPlane(TestPlane&&) = default;
  TestPlane& operator=(TestPlane&&) = default;

  View<T> view() const { return *this; }
  bool paddingIntact() const { return IsPaddingIntact(this->template as<uint8_t>()); }

 private:
  std::vector<uint8_t> bytes_;
};

template <typename T = uint8_t>
TestPlane<T> RandomPlane(int width, int height, unsigned seed, int low = 0, int high = 255) {
  TestPlane<T> plane(width, height);
  FillRandom(plane.template as<uint8_t>(), seed, low, high);
  return plane;
}

/// A descriptor whose planes are TestPlanes, each with a padding of its own (none for `padding` 0).
class TestImage : public PlaneImage {
 public:
  TestImage(uint32_t format, int width, int height, int padding = 6);

  View<uint8_t> plane(int index) const { return PlaneImage_Plane(*this, index); }
  void fillRandom(unsigned seed);
  bool paddingIntact() const;

 private:
  std::vector<TestPlane<uint8_t>> planes_;
};

/// OpenCV's header over the same pixels. Pixel2 and Pixel3 become channels.
template <typename T>
cv::Mat AsCvMat(const View<T>& view) {
  using Element = std::remove_const_t<T>;
  int type = CV_8UC(sizeof(T));
  if constexpr (std::is_arithmetic_v<Element>) type = cv::DataType<Element>::type;
  return cv::Mat(view.height, view.width, type, const_cast<Element*>(view.data), view.pitch);
}

template <typename T = uint8_t>
View<T> AsView(const cv::Mat& mat) {
  return View<uint8_t>{mat.data, mat.cols * static_cast<int>(mat.elemSize()), mat.rows,
                       static_cast<ptrdiff_t>(mat.step)}
      .as<T>();
}

/// Succeeds when size and type agree and no element differs by more than `tolerance` plus `relative` times its
/// expected size; else names the worst one.
testing::AssertionResult AreNear(const cv::Mat& actual, const cv::Mat& expected, double tolerance = 0,
                                 double relative = 0);

/// Succeeds when all planes hold the same bytes.
testing::AssertionResult AreEqual(const PlaneImage& actual, const PlaneImage& expected);

}  // namespace zeph::test
