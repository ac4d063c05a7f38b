/*
 * Fills test planes with repeatable bytes, checks the guard bytes in their padding and compares
 * images through OpenCV. A TestImage owns its planes and points the inherited descriptor fields at
 * them, so it can be passed wherever a PlaneImage is expected.
 */
#include "support/images.h"

#include <random>

namespace zeph::test {

#ifdef ZEPH_SANITIZED
// The thread sanitizer cannot see how OpenCV's own workers synchronise, and would report them as races.
[[maybe_unused]] static const bool kOpenCvIsSerial = (cv::setNumThreads(0), true);
#endif

void FillRandom(View<uint8_t> bytes, unsigned seed, int low, int high) {
  std::mt19937 random(seed);
  for (int y = 0; y < bytes.height; ++y) {
    std::generate_n(bytes.row(y), bytes.width, [&] { return static_cast<uint8_t>(low + random() % (high - low + 1)); });
  }
}

bool IsPaddingIntact(ConstView<uint8_t> bytes) {
  // Stops before the last row, because the block ends with its last pixel and has no padding
  // there.
  for (int y = 0; y + 1 < bytes.height; ++y) {
    if (std::any_of(bytes.row(y) + bytes.width, bytes.row(y + 1), [](uint8_t byte) { return byte != kGuardByte; })) {
      return false;
    }
  }
  return true;
}

TestImage::TestImage(uint32_t format, int width, int height, int padding) : PlaneImage{format, width, height} {
  const FormatLayout layout = PixelFormat_GetLayout(format);
  for (int index = 0; index < layout.planeCount; ++index) {
    const PlaneLayout& shape = layout.planes[index];
    // The default of 6 gives paddings of 6, 12 and 18, so one plane's padding does not fit
    // another.
    const auto& added = planes_.emplace_back(shape.rowBytes(width), shape.rows(height), padding * (index + 1));
    // Stays valid while planes_ grows, because a moved vector keeps its buffer.
    pPlane[index] = added.data;
    i32Pitch[index] = static_cast<int32_t>(added.pitch);
  }
}

void TestImage::fillRandom(unsigned seed) {
  // Seed 1 becomes 1001, 2001 and 3001, so the planes get different bytes.
  for (const auto& bytes : planes_) FillRandom(bytes, seed += 1000);
}

bool TestImage::paddingIntact() const { return std::ranges::all_of(planes_, &TestPlane<uint8_t>::paddingIntact); }

testing::AssertionResult AreNear(const cv::Mat& actual, const cv::Mat& expected, double tolerance, double relative) {
  if (actual.size() != expected.size() || actual.type() != expected.type()) {
    return testing::AssertionFailure() << "size " << actual.size() << " and type " << actual.type() << ", expected "
                                       << expected.size() << " and " << expected.type();
  }
  if (actual.empty()) return testing::AssertionSuccess();
  cv::Mat a, b;
  // Channels become columns, so the column named in a failure counts channels as well as pixels.
  actual.reshape(1).convertTo(a, CV_64F);
  expected.reshape(1).convertTo(b, CV_64F);
  // Has to come before the search for the worst element, as comparisons with NaN are false.
  if (!cv::checkRange(a)) return testing::AssertionFailure() << "holds a value that is not finite";
  double worst = 0;
  cv::Point at;
  // With tolerance 1 and relative 0.01, an expected 200 may be off by 3: the relative share of 2
  // is taken off first.
  cv::minMaxLoc(cv::abs(a - b) - relative * cv::abs(b), nullptr, &worst, nullptr, &at);
  if (worst <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "element " << at << " is " << a.at<double>(at) << ", expected "
                                     << b.at<double>(at);
}

testing::AssertionResult AreEqual(const PlaneImage& actual, const PlaneImage& expected) {
  for (int index = 0; index < PixelFormat_GetLayout(expected.u32Format).planeCount; ++index) {
    auto result = AreNear(AsCvMat(PlaneImage_Plane(actual, index)), AsCvMat(PlaneImage_Plane(expected, index)));
    if (!result) return result << " in plane " << index;
  }
  return testing::AssertionSuccess();
}

}  // namespace zeph::test
