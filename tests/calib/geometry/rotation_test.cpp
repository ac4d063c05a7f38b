/*
 * Compares the SVD and the conversions between rotation vectors, matrices and Euler angles with
 * OpenCV, or with the input they must reproduce. AsMatrix turns the library's fixed arrays into
 * double matrices so that both sides can be compared by AreNear. Where a factorisation or a vector
 * is not unique, the tests compare the product or the rotation it stands for instead of its parts.
 */
#include "calib/geometry/rotation.h"

#include <numbers>
#include <opencv2/calib3d.hpp>

#include "calib/geometry/svd.h"
#include "support/images.h"

namespace zeph::test {
namespace {

constexpr double kPi = std::numbers::pi;

// Reads the values row by row as 3 by N / 3, so a vector becomes a column and nine values a square
// matrix. The const_cast only satisfies the cv::Mat constructor, since the data is just read. The
// result owns its copy and may outlive a temporary argument.
template <typename T, size_t N>
cv::Mat AsMatrix(const std::array<T, N>& values) {
  cv::Mat wide;
  cv::Mat(3, N / 3, cv::DataType<T>::type, const_cast<T*>(values.data())).convertTo(wide, CV_64F);
  return wide;
}

TEST(Svd, FactorsTallWideAndDeficientMatrices) {
  cv::RNG random(1);
  // The product of an m by rank and a rank by n random matrix has that rank, which makes {5, 5, 2}
  // deficient, and {8, 9, 8} and {2, 6, 2} wide.
  for (const auto& [m, n, rank] : {std::array{3, 3, 3}, {7, 4, 4}, {8, 9, 8}, {2, 6, 2}, {5, 5, 2}, {1, 1, 1}}) {
    for (int trial = 0; trial < 20; ++trial) {
      cv::Mat_<float> left(m, rank), right(rank, n), v(n, n), w(n, 1), work(n, 1), expected;
      random.fill(left, cv::RNG::UNIFORM, -1, 1);
      random.fill(right, cv::RNG::UNIFORM, -1, 1);
      // Gives the product a zero first column as well; for the 1 by 1 case the whole matrix is
      // then zero.
      if (trial == 0) right.col(0) = 0;
      const cv::Mat_<float> a = left * right;
      // The decomposition works in place and replaces the matrix with its left factor, so it gets
      // a copy and a stays available for the checks.
      cv::Mat_<float> u = a.clone();
      ASSERT_TRUE(Svd_Decompose(u[0], m, n, w[0], v[0], work[0]));
      // OpenCV returns its singular values in descending order, so these must be sorted, along
      // with their columns, before the comparison.
      Svd_SortDescending(u[0], m, n, w[0], v[0]);

      cv::SVD::compute(a, expected);
      // OpenCV yields min(m, n) values but w has n, so for a wide matrix only the leading ones
      // have a counterpart.
      EXPECT_TRUE(AreNear(w.rowRange(0, expected.rows), expected, 1e-5));
      EXPECT_TRUE(AreNear(u * cv::Mat::diag(w) * v.t(), a, 1e-5)) << m << " x " << n;
      EXPECT_TRUE(AreNear(v * v.t(), cv::Mat::eye(n, n, CV_32F), 1e-5));
    }
  }
}

TEST(Svd, GivesUpOnNanAndOnWideMatricesWhereTheyAreNotAllowed) {
  Mat3F a{1, 2, 3, 4, NAN, 6, 7, 8, 10}, v;
  Vec3F w, work;
  EXPECT_FALSE(MatF32_Svd(a.data(), 3, 3, w.data(), v.data(), work.data()));
  testing::internal::CaptureStderr();
  // Removes the NaN, so that the second refusal is due to the shape of 2 rows by 3 columns.
  a = Mat3_Identity();
  EXPECT_FALSE(MatF32_Svd(a.data(), 2, 3, w.data(), v.data(), work.data()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "#rows must be > #cols \n");
}

TEST(Rotation, MatricesAndDerivativesMatchOpenCV) {
  // All four vectors are shorter than pi, the longest being about 2.52, so converting back must
  // return the same vector. The first is practically zero, where dividing by the angle needs care.
  for (const Vec3D& vector : {Vec3D{0, 0, 1e-20}, {0, 0, kPi / 2}, {0.01, -0.02, 0.005}, {-1.2, 0.7, 2.1}}) {
    RotationJacobian<double> forward, backward;
    const Mat3D matrix = Rectify_RotVecToMat(vector, &forward);
    EXPECT_TRUE(AreNear(AsMatrix(Rectify_MatToRotVec(matrix, &backward)), AsMatrix(vector), 1e-12));

    cv::Mat expected, expectedForward, unused, expectedBackward;
    cv::Rodrigues(AsMatrix(vector), expected, expectedForward);
    cv::Rodrigues(expected, unused, expectedBackward);
    EXPECT_TRUE(AreNear(AsMatrix(matrix), expected, 1e-12));
    EXPECT_TRUE(AreNear(cv::Mat(3, 9, CV_64F, &forward), expectedForward, 1e-9));
    // OpenCV lays this derivative out as 9 by 3, hence the transpose.
    EXPECT_TRUE(AreNear(cv::Mat(3, 9, CV_64F, &backward), expectedBackward.t(), 1e-6));
  }
}

TEST(Rotation, HalfTurnsTinyTurnsAndScaledMatricesKeepTheirRotation) {
  const float half = kPi;
  for (const Vec3F& vector : {Vec3F{half, 0, 0}, {0, 0.6f * half, -0.8f * half}, {0, 1.7e-4f, 0}}) {
    const Mat3F matrix = Rectify_RotVecToMat(vector);
    // Scaling the columns by positive factors leaves the nearest rotation unchanged, so the
    // conversion must still find matrix.
    const Mat3F stretched = Mat3_Multiply(matrix, {2, 0, 0, 0, 3, 0, 0, 0, 0.5});
    // In proportion to the angle: for the turn of 1.7e-4 it is 1.7e-7, which an answer of no
    // rotation at all would miss.
    const double tolerance = 1e-3 * Vec3_Length(vector);
    // A half turn about an axis equals one about the opposite axis, so the matrices are compared
    // and not the vectors.
    EXPECT_TRUE(AreNear(AsMatrix(Rectify_RotVecToMat(Rectify_MatToRotVec(stretched))), AsMatrix(matrix), tolerance));
  }
}

TEST(Rotation, EulerAnglesComposeInTheirOrder) {
  const auto turn = [](int axis, double degrees) {
    Vec3D vector{};
    vector[axis] = degrees * kPi / 180;
    return AsMatrix(Rectify_RotVecToMat(vector));
  };
  // Angles are in degrees. Variant A is the transpose of X times Y times Z, with the first angle
  // about X.
  EXPECT_TRUE(AreNear(AsMatrix(Rectify_RotVecToMat(CALDATALIB_EulerToRotVecA({10, -25, 40}))),
                      (turn(0, 10) * turn(1, -25) * turn(2, 40)).t(), 1e-8));
  // Variant B takes its first angle about Z and its last about X, and is not transposed.
  EXPECT_TRUE(AreNear(AsMatrix(Rectify_RotVecToMat(CALDATALIB_EulerToRotVecB({10, -25, 40}))),
                      turn(2, 10) * turn(1, -25) * turn(0, 40), 1e-8));
}

}  // namespace
}  // namespace zeph::test
