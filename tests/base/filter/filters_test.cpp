/*
 * Checks the small-window, Gaussian, pyramid and box filters, mostly against OpenCV on one random
 * 23 x 13 plane. The usual path is that OpenCV computes `expected` from `source`, the filter
 * writes `dst`, and `result`, a view of `dst`, is compared with it. `source` is a copy, so it
 * keeps the random pixels when a test overwrites `src`. Filters that work in place get planes of
 * their own or a copy taken beforehand.
 */
#include <opencv2/imgproc.hpp>

#include "base/filter/box_filters.h"
#include "base/filter/small_filters.h"
#include "support/images.h"

namespace zeph::test {
namespace {

class Filters : public testing::Test {
 protected:
  /// `filtered` within a frame of the source's pixels.
  static cv::Mat Framed(const cv::Mat& source, const cv::Mat& filtered, int frame) {
    const cv::Rect inner(frame, frame, source.cols - 2 * frame, source.rows - 2 * frame);
    cv::Mat out = source.clone();
    filtered(inner).copyTo(out(inner));
    return out;
  }

  // Repeating the edge pixels outward keeps the divisor at size * size near the borders too.
  static cv::Mat Mean(const cv::Mat& source, int size) {
    cv::Mat out;
    cv::blur(source, out, {size, size}, {-1, -1}, cv::BORDER_REPLICATE);
    return out;
  }

  // These planes must be declared before the matrices below, whose initialisers read them.
  const TestPlane<uint8_t> src = RandomPlane(23, 13, 1), dst{23, 13, 2}, tmp{23, 13, 0};
  const cv::Mat source = AsCvMat(src).clone(), result = AsCvMat(dst);
  cv::Mat expected;
};

TEST_F(Filters, ThreeByThreeMatchOpenCV) {
  cv::dilate(source, expected, {});
  ASSERT_EQ(ImgFilter_Max3x3(src, dst, tmp), PRIM_OK);
  EXPECT_TRUE(AreNear(result, expected));
  cv::erode(expected, expected, {});
  // Source and target are the same plane here, which covers working in place on the dilated
  // pixels.
  ASSERT_EQ(ImgFilter_Min3x3(dst, dst, tmp), PRIM_OK);
  EXPECT_TRUE(AreNear(result, expected));

  cv::medianBlur(source, expected, 3);
  ASSERT_EQ(ImgFilter_Median3x3(src, dst), PRIM_OK);
  EXPECT_TRUE(AreNear(result, Framed(source, expected, 1)));

  cv::Mat gx, gy;
  cv::spatialGradient(source, gx, gy);
  // The conversion rounds, and the offset of -0.25 turns that into truncation of the halved sum: 7
  // gives 3.25 and so 3, while 8 gives 3.75 and so 4.
  cv::Mat(cv::abs(gx) + cv::abs(gy)).convertTo(expected, CV_8U, 0.5, -0.25);
  ASSERT_EQ(ImgFilter_SobelMag3x3(src, dst), PRIM_OK);
  EXPECT_TRUE(AreNear(result, Framed(source, expected, 1)));

  ASSERT_EQ(ImgFilter_Mean3x3Pitch(src, dst), PRIM_OK);
  EXPECT_TRUE(AreNear(result, Framed(source, Mean(source, 3), 1), 4));
  View_Fill(src.view(), 255);
  ASSERT_EQ(ImgFilter_Mean3x3(src, dst, tmp), PRIM_OK);
  // Uniform white does not stay white: the corner keeps 255, the top edge loses one level and the
  // interior two.
  EXPECT_EQ((Pixel3{dst.at(0, 0), dst.at(5, 0), dst.at(5, 5)}), (Pixel3{255, 254, 253}));
  EXPECT_EQ(ImgFilter_Median3x3(src.rows({0, 1}), dst.rows({0, 1})), PRIM_ERR_IMAGE);
}

TEST_F(Filters, GaussiansHaveASigmaOfSevenSixths) {
  const TestPlane<float> floats(23, 13), floatsOut(23, 13), floatsTmp(23, 13);
  const TestPlane<uint16_t> words(23, 13), wordsOut(23, 13), wordsTmp(23, 13);
  source.convertTo(AsCvMat(floats), CV_32F);
  // The factor 257 takes 255 to 65535, so the tolerance of 0.1 levels grows to 25.7, hence the 26
  // below.
  source.convertTo(AsCvMat(words), CV_16U, 257);
  // A 7 x 7 window fits inside the plane only from 3 pixels inward, which leaves 23 - 6 = 17 by 13
  // - 6 = 7 pixels.
  const cv::Rect inner(3, 3, 17, 7);

  cv::GaussianBlur(AsCvMat(floats), expected, {7, 7}, 7.0 / 6);
  ASSERT_EQ(ImgFilter_Gauss7x7F32(floats, floatsOut), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(floatsOut), Framed(AsCvMat(floats), expected, 3), 0.1));
  ASSERT_EQ(ImgFilter_Gauss7F32(floats, floatsOut, floatsTmp), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(floatsOut)(inner), expected(inner), 0.1));

  // Overwrites the float reference, so the float comparisons have to come before this.
  expected.convertTo(expected, CV_16U, 257);
  ASSERT_EQ(ImgFilter_Gauss7x7U16(words, wordsOut), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(wordsOut)(inner), expected(inner), 26));
  ASSERT_EQ(ImgFilter_Gauss7U16(words, wordsOut, wordsTmp), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(wordsOut)(inner), expected(inner), 26));
}

TEST_F(Filters, PyramidStepMirrorsOnlyTheTop) {
  cv::Mat padded;
  // Two mirrored rows on top supply what a five-row window reads above row 0. An even number keeps
  // the sampling on the same rows: output row 1 is centred on padded row 2, which is source row 0,
  // so row 0 of the reference is dropped below.
  cv::copyMakeBorder(source, padded, 2, 0, 0, 0, cv::BORDER_REFLECT_101);
  cv::pyrDown(padded, expected, {}, cv::BORDER_REPLICATE);
  std::vector<uint8_t> work(5 * 12);
  const TestPlane<uint8_t> half(12, 7);
  ASSERT_EQ(ImgFilter_PyrDown5(work.data(), src, half), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(half), expected.rowRange(1, 8), 1));
}

TEST_F(Filters, BoxMeansCopeWithWindowsLargerThanTheImage) {
  const auto pool = TaskPool_CreateOwned(4);
  // The second number is the radius that takes effect: 40 is limited to the width of 23, which
  // gives a window of 47.
  for (const auto& [radius, used] : {std::pair{2, 2}, {40, 23}}) {
    ASSERT_EQ(ImgFilter_BoxMean(pool.get(), src, dst, radius), PRIM_OK);
    EXPECT_TRUE(AreNear(result, Mean(source, 2 * used + 1), 1));
  }
  std::vector<uint32_t> columns(300);
  std::vector<uint16_t> ring(23 * 23);
  const BoxMeanWork work{columns.data(), ring.data()};
  // Here the window size itself is limited to the width, so 31 acts as 23 and `ring` needs no more
  // than 23 rows of 23.
  for (const auto& [size, used] : {std::pair{5, 5}, {31, 23}}) {
    ASSERT_EQ(ImgFilter_BoxMeanOdd(src, dst, work, size), PRIM_OK);
    EXPECT_TRUE(AreNear(result, Mean(source, used), 1));
  }
  const auto wide = RandomPlane(300, 4, 1);
  // A run of 259 white pixels sums to 66045, more than a 16-bit element of `ring` can hold, while
  // 257 would reach exactly 65535. The width of 300 keeps the window from being limited to the
  // image first.
  EXPECT_EQ(ImgFilter_BoxMeanOdd(wide, wide, work, 259), PRIM_ERR_IMAGE);

  const auto pairs = RandomPlane<Pixel2>(12, 9, 2);
  // The filter works in place, so the reference needs its own copy; only channel 0 is replaced, as
  // the second one must come through unchanged.
  expected = AsCvMat(pairs).clone();
  cv::Mat first;
  cv::extractChannel(Mean(expected, 5), first, 0);
  cv::insertChannel(first, expected, 0);
  ASSERT_EQ(ImgFilter_BoxMeanOdd2(pairs, work, 5), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(pairs), expected, 1));
}

TEST_F(Filters, YuyvMeanKeepsTheComponentsApart) {
  const auto image = RandomPlane<Pixel2>(16, 9, 3);
  const cv::Mat before = AsCvMat(image).clone();
  // One column and one row more than the 16 x 9 luma and 8 x 9 chroma samples, as integral images
  // need.
  std::vector<uint32_t> y(17 * 10), u(9 * 10), v(9 * 10);
  EXPECT_EQ(ImgFilter_BoxMeanYUYV(image, {nullptr, u.data(), v.data()}, 2), PRIM_ERR_NULL);
  ASSERT_EQ(ImgFilter_BoxMeanYUYV(image, {y.data(), u.data(), v.data()}, 2), PRIM_OK);
  // With radius 2 the window is half open: pixel 8 of row 3 averages columns 6 to 9 and rows 1 to
  // 4. Each group holds two luma samples, so their two means are averaged below.
  const cv::Scalar mean = cv::mean(before.reshape(4)(cv::Rect(3, 1, 2, 4)));  // pixels 6..9 of rows 1..4
  const Pixel4 group = image.as<Pixel4>().at(4, 3);
  EXPECT_NEAR(group[0], (mean[0] + mean[2]) / 2, 0.5);
  EXPECT_NEAR(group[1], mean[1], 0.5);
  EXPECT_NEAR(group[3], mean[3], 0.5);
  // The last two rows must keep their original pixels.
  EXPECT_TRUE(AreNear(AsCvMat(image).rowRange(7, 9), before.rowRange(7, 9)));
}

}  // namespace
}  // namespace zeph::test
