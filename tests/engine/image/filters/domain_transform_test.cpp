/*
 * Tests an edge-preserving smoothing filter against a slow reference that averages over windows
 * measured in a stretched coordinate. Neighbours lie 1 plus a multiple of their guide difference
 * apart, so strong guide edges push pixels out of each other's windows. The filter writes into the
 * cv::Mat memory under its header, so the tests compute what they expect before they call it.
 */
#include "engine/image/filters/domain_transform.h"

#include "engine/image/mat_views.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// Wraps the pixels without copying, so mat must outlive the header, and results appear in mat even
// where it is const.
ImageMat HeaderOver(const cv::Mat& mat) {
  ImageMat header;
  ImageMat_InitWithData(header, mat.data, mat.cols, mat.rows, static_cast<int>(mat.step), mat.type());
  return header;
}

/// One pass along the rows that searches every window afresh; the result is transposed.
cv::Mat_<double> ReferencePass(const cv::Mat_<uint8_t>& guide, const cv::Mat_<double>& data, double ratio,
                               double radius, bool integers) {
  cv::Mat_<double> result(data.cols, data.rows);
  std::vector<double> position(data.cols, 1);
  for (int y = 0; y < data.rows; ++y) {
    for (int x = 1; x < data.cols; ++x)
      position[x] = position[x - 1] + 1 + ratio * std::abs(guide(y, x) - guide(y, x - 1));
    for (int x = 0; x < data.cols; ++x) {
      double sum = 0;
      int count = 0;
      for (int i = 0; i < data.cols; ++i) {
        // The window is half open: a sample exactly radius below counts, one exactly radius above
        // does not.
        if (position[i] >= position[x] - radius && position[i] < position[x] + radius) sum += data(y, i), ++count;
      }
      // The integer form multiplies by a truncated reciprocal for up to 100 samples. A hundred
      // samples of 255 give 25500 * 327 / 32768 = 254.47, hence 254 and not 255.
      const double mean = integers && count <= 100 ? sum * (32768 / count) / 32768 : sum / count;
      result(x, y) = integers ? std::floor(mean + 0.5) : mean;
    }
  }
  return result;
}

cv::Mat Reference(const cv::Mat& guide, cv::Mat_<double> data, double ratio, const std::vector<double>& radii,
                  bool integers) {
  // The inner pass returns its result transposed, so the outer pass takes the transposed guide and
  // turns the data upright again.
  for (const double radius : radii)
    data = ReferencePass(guide.t(), ReferencePass(guide, data, ratio, radius, integers), ratio, radius, integers);
  return data;
}

cv::Mat Noise(int width, int height, int type, int levels) {
  cv::Mat noise(height, width, type);
  // levels is both the seed and the exclusive upper bound: 12 gives 0 to 11, and 1 gives a flat
  // zero image.
  cv::RNG(levels).fill(noise, cv::RNG::UNIFORM, 0, levels);
  return noise;
}

TEST(DomainTransform, GuidesEveryIterationByTheOriginalImage) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(3);
  // The radii are 3 * 12 * 2^(3 - i) / sqrt(4^3 - 1) for i = 1 to 3, that is 18.14, 9.07 and 4.54,
  // rounded.
  const cv::Mat image = Noise(45, 37, CV_8U, 12), expected = Reference(image, image, 2, {18, 9, 5}, true);
  ImageMat header = HeaderOver(image);
  ASSERT_EQ(DomainTransform_Filter(pool.get(), header, 3, nullptr, 12, 6), POK);
  EXPECT_TRUE(AreNear(cv::Mat_<double>(image), expected));
}

TEST(DomainTransform, JointFormAgreesWithABruteForceWindow) {
  const struct {
    const char* name;
    cv::Mat guide, data;
    float sigmaS, sigmaR;
    double radius, tolerance;
  } cases[] = {{"16 bits", Noise(45, 37, CV_8U, 6), Noise(45, 37, CV_16U, 65536), 12, 6, 21, 0},
               {"coordinates beyond 16 bits", Noise(1200, 2, CV_8U, 256), Noise(1200, 2, CV_8U, 255), 12, 6, 21, 0},
               {"windows beyond the table", Noise(300, 1, CV_8U, 1), Noise(300, 1, CV_8U, 256), 40, 40, 69, 0},
               {"a fractional ratio", Noise(45, 37, CV_8U, 6), Noise(45, 37, CV_8U, 256), 10, 4, 17.32, 1},
               {"floats", Noise(45, 37, CV_8U, 6), Noise(45, 37, CV_32F, 256), 12, 6, 20.78, 0.01}};
  for (const auto& test : cases) {
    // A tolerance of 0 also selects integer rounding in the reference.
    const cv::Mat expected =
        Reference(test.guide, test.data, test.sigmaS / test.sigmaR, {test.radius}, test.tolerance == 0);
    ImageMat data = HeaderOver(test.data);
    ASSERT_EQ(DomainTransform_FilterJoint(nullptr, HeaderOver(test.guide), data, 1, nullptr, test.sigmaS, test.sigmaR),
              POK);
    EXPECT_TRUE(AreNear(cv::Mat_<double>(test.data), expected, test.tolerance)) << test.name;
  }
}

TEST(DomainTransform, LeavesTheImageAloneForUnusableSettings) {
  const cv::Mat image = Noise(20, 10, CV_8U, 9), original = image.clone(), flat = Noise(20, 10, CV_8U, 1);
  ImageMat data = HeaderOver(image);
  for (const float sigmaR : {5.0f, 0.0f, -6.0f, 1.0f / 32})
    EXPECT_EQ(DomainTransform_Filter(nullptr, data, 1, nullptr, 12, sigmaR), PERR_INVALID_ARG);
  EXPECT_EQ(DomainTransform_FilterJoint(nullptr, HeaderOver(flat.rowRange(0, 9)), data, 1, nullptr, 12, 6),
            PERR_INVALID_ARG);
  EXPECT_EQ(DomainTransform_FilterJoint(nullptr, HeaderOver(flat), data, 1, nullptr, 0.125f, 0.125f), POK);
  EXPECT_TRUE(AreNear(image, original));
  // Runs after the comparison because a successful call smooths the image.
  ExpectAllocationFailuresReported(
      [&] { return DomainTransform_FilterJoint(nullptr, HeaderOver(flat), data, 2, nullptr, 10, 4); });
}

}  // namespace
}  // namespace zeph::test
