/*
 * Assembles each gradient row from two calls over adjoining column ranges and compares the image
 * with OpenCV's two derivatives.
 */
#include "base/filter/scharr.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"

namespace zeph::test {
namespace {

TEST(Scharr, RowsAssembledFromTwoRunsMatchOpenCV) {
  for (const Size size : {Size{61, 7}, Size{18, 2}, Size{2, 3}, Size{1, 1}}) {
    const auto plane = RandomPlane(size.width, size.height, 1);
    cv::Mat dx, dy, expected, actual(size.height, size.width, CV_16SC2);
    cv::Scharr(AsCvMat(plane), dx, CV_16S, 1, 0);
    cv::Scharr(AsCvMat(plane), dy, CV_16S, 0, 1);
    cv::merge(std::vector{dx, dy}, expected);
    for (int y = 0; y < size.height; ++y) {
      // The seam moves by 7 columns from row to row, and in row 0 the first run is empty.
      const int split = y * 7 % size.width;
      ImgPlane_ScharrRow(plane, y, {0, split}, actual.ptr<ScharrGradient>(y));
      // The output pointer stands for the run's first column, not for column 0.
      ImgPlane_ScharrRow(plane, y, {split, size.width}, actual.ptr<ScharrGradient>(y) + split);
    }
    EXPECT_TRUE(AreNear(actual, expected));
  }
}

}  // namespace
}  // namespace zeph::test
