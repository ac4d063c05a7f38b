/*
 * Checks projection, undistortion, pair rectification, distortion factor tables and small matrix
 * routines, against OpenCV where it has an equivalent and against hand-worked values elsewhere.
 * The projection and rectification tests share one distorted camera, kCamera. The undistortion
 * that the first test verifies is used by the second to carry image corners into the rectified
 * view.
 */
#include "calib/geometry/solve.h"

#include <opencv2/calib3d.hpp>

#include "calib/geometry/distortion_tables.h"
#include "calib/geometry/mat_f32.h"
#include "support/images.h"

namespace zeph::test {
namespace {

// The first three coefficients are OpenCV's k1, k2 and k3 and the last two its p1 and p2. OpenCV
// orders them k1, k2, p1, p2, k3, so the list passed to projectPoints is rearranged.
constexpr CameraModel kCamera{{700, 710, 390, 310}, 0, {0.05f, -0.02f, 0.01f, 0, 0, 0, 0.002f, -0.003f}};

TEST(CameraModel, ProjectionMatchesOpenCVAndUndistortionUndoesIt) {
  const Vec3F point{30, -20, 90};
  CameraPixel pixel;
  Rectify_ProjectPoints({&point, 1}, {0.1f, 0.2f, -0.1f}, {1, 2, 3}, kCamera, &pixel);
  std::vector<cv::Point2f> expected;
  cv::projectPoints(std::vector<cv::Point3f>{{30, -20, 90}}, cv::Vec3f(0.1f, 0.2f, -0.1f), cv::Vec3f(1, 2, 3),
                    cv::Matx33f(Camera_Matrix(kCamera.intrinsics).data()),
                    std::vector<float>{0.05f, -0.02f, 0.002f, -0.003f, 0.01f}, expected);
  EXPECT_LT(cv::norm(cv::Point2f(pixel.x, pixel.y) - expected[0]), 1e-3);

  // Without rotation or translation the ray must point at the point itself, so scaling it by the
  // depth of 90 has to give back 30 and -20.
  Rectify_ProjectPoints({&point, 1}, {}, {}, kCamera, &pixel);
  const Vec3F ray = Camera_Undistort(kCamera, pixel);
  EXPECT_LT(std::hypot(90 * ray[0] - 30, 90 * ray[1] + 20), 1e-4);
}

TEST(RectifySolve, TheSplitRotationMatchesOpenCVAndKeepsTheImageCentred) {
  const RectifyCalibRecord record{kCamera, kCamera, {0.02f, -0.03f, 0.01f}, {}, {-20, 3, 1}};
  const RectifySolution solution =
      Rectify_SolvePair(record, {{800, 600}, {800, 600}, {200, 150}, {200, 150}}, RectifyMethod::kSplitRotation);

  // Distortion is left out because the rotations OpenCV computes here depend only on the turn and
  // shift between the cameras.
  const cv::Matx33d matrix = cv::Matx33f(Camera_Matrix(kCamera.intrinsics).data());
  cv::Mat r1, r2, p1, p2, q;
  cv::stereoRectify(matrix, {}, matrix, {}, {800, 600}, cv::Vec3d(0.02, -0.03, 0.01), cv::Vec3d(-20, 3, 1), r1, r2, p1,
                    p2, q);
  EXPECT_LT(cv::norm(cv::Matx33f(solution.main.rotation.data()) - cv::Matx33f(r1)), 1e-5);
  EXPECT_LT(cv::norm(cv::Matx33f(solution.aux.rotation.data()) - cv::Matx33f(r2)), 1e-5);

  cv::Point2f cornerSum;
  for (const CameraPixel corner : {CameraPixel{0, 0}, {799, 0}, {0, 599}, {799, 599}}) {
    // Inverting pixelToRay gives the way from a ray to a rectified pixel, which is homogeneous and
    // needs the division below.
    const Vec3F pixel = Mat3_MulVec(Mat3_Invert(solution.main.pixelToRay()), Camera_Undistort(kCamera, corner));
    cornerSum += cv::Point2f(pixel[0], pixel[1]) / pixel[2];
  }
  // The first division by 4 averages the corners. The second is the reduction from 800 by 600 to
  // 200 by 150, so the mean must lie at (99.875, 74.875).
  EXPECT_LT(cv::norm(cornerSum / 4 - cv::Point2f(399.5, 299.5) / 4), 0.01);
}

TEST(FactorTable, ExtrapolatesTheRimAndThenGivesUp) {
  // The values act as percentages at steps of 0.1. Entry 25 is at 0.5 and gives 1.05, and entry
  // 100 is at 1.0 and gives 1.2. Entry 121, at 1.1, continues the last step from 10 to 20 up to
  // 30, hence 1.3. From entry 145 on, the factors checked are back at 1.
  const DistortionProfile profile{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 20};
  FactorTable factors;
  ASSERT_EQ(Rectify_BuildFactorTable(nullptr, profile, 169, {192, 256}, factors), POK);  // entry k * k is at k / 10
  for (const auto& [entry, factor] : {std::pair{0, 1.}, {25, 1.05}, {100, 1.2}, {121, 1.3}, {145, 1.}, {169, 1.}}) {
    EXPECT_NEAR(factors[entry], factor, 1e-5) << entry;
  }
  ASSERT_EQ(Rectify_BuildFactorTable(nullptr, profile, 2, {0, 0}, factors), POK);
  // Entries 0 to 2 are 1. Leftovers of the larger table, such as entries 145 and 169, would raise
  // the count.
  EXPECT_EQ(std::count(factors.begin(), factors.end(), 1.f), 3);
}

TEST(Matrices, MultiplyAndInvert) {
  const cv::Mat_<float> a = (cv::Mat_<float>(2, 3) << 1, 2, 3, 4, 5, 6), b = cv::Mat_<float>(a.t());
  MatF32 product;
  ASSERT_EQ(MatF32_Create(nullptr, 2, 2, product), POK);
  MatF32_Multiply(AsView<float>(a), AsView<float>(b), product);
  EXPECT_TRUE(AreNear(AsCvMat(product), a * b));
  // A zero matrix has no inverse, and callers get the identity instead of an error.
  EXPECT_EQ(Mat3_Invert(Mat3_Zero()), Mat3_Identity());
}

}  // namespace
}  // namespace zeph::test
