/*
 * Converts rotation vectors to matrices and back, with optional derivatives, and Euler angles to
 * either. The way to a matrix applies Rodrigues' formula to the unit axis; the way back first
 * makes the matrix orthonormal through the SVD, then reads the axis from its antisymmetric part.
 * Separate branches take over where that axis cannot be had by division, at a tiny angle or near
 * half a turn.
 */
#include "calib/geometry/rotation.h"

#include <algorithm>

#include "base/numeric.h"
#include "calib/geometry/svd.h"

namespace zeph {
namespace {

constexpr double kSmallestAngle = std::numeric_limits<double>::epsilon();  // radians
// Under this sine the antisymmetric part is too short to give an axis; a turn of less than 1e-5
// radians thus comes back as the zero vector.
constexpr double kSmallestSine = 1e-5;

/// The codec's pi is off in its last digit, and stays so.
constexpr double kCodecRadiansPerDegree = 3.141592657 / 180;

/// The derivatives of the rotation matrix at the zero vector.
template <typename T>
constexpr RotationJacobian<T> kGenerators{Mat3_CrossProduct<T>({1, 0, 0}), Mat3_CrossProduct<T>({0, 1, 0}),
                                          Mat3_CrossProduct<T>({0, 0, 1})};

// The product rule on cos * I + (1 - cos) * u u^T + sin * [u]x, with u = vector / angle. Component
// i changes the angle by u[i] and the axis by (e_i - u[i] * u) / angle, so the angle must not be
// zero.
template <typename T>
RotationJacobian<T> MatrixDerivative(const Vec3Of<T>& u, T angle) {
  const T c = std::cos(angle), s = std::sin(angle);
  const Mat3Of<T> cross = Mat3_CrossProduct(u);
  RotationJacobian<T> jacobian;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 9; ++k) {
      const int row = k / 3, col = k % 3;
      const T outer = u[row] * u[col];
      const T byAngle = s * (outer - T(row == col)) + c * cross[k];
      const T outerByAxis = T(row == i) * u[col] + T(col == i) * u[row] - 2 * u[i] * outer;
      const T crossByAxis = kGenerators<T>[i][k] - u[i] * cross[k];
      jacobian[i][k] = u[i] * byAngle + ((1 - c) * outerByAxis + s * crossByAxis) / angle;
    }
  }
  return jacobian;
}

/// The derivative of `skew` * `scale`, where the scale changes by `scaleByTrace` with each diagonal element.
template <typename T>
RotationJacobian<T> VectorDerivative(const Vec3Of<T>& skew, T scale, T scaleByTrace) {
  RotationJacobian<T> jacobian;
  for (int i = 0; i < 3; ++i) {
    // Elements 0, 4 and 8 act only through the trace in the scale; the others enter `skew`
    // linearly, with the generators' 1 and -1 as factors.
    for (int k = 0; k < 9; ++k) jacobian[i][k] = k % 4 == 0 ? skew[i] * scaleByTrace : scale * kGenerators<T>[i][k];
  }
  return jacobian;
}

// Leaves the singular values out of U * W * V^T, which gives the nearest orthogonal matrix. The
// decomposition overwrites its input, so it works on a copy, and a failure returns `matrix`
// unchanged.
template <typename T>
Mat3Of<T> Orthonormalized(const Mat3Of<T>& matrix) {
  Mat3Of<T> u = matrix, v;
  Vec3Of<T> values, work;
  if (!Svd_Decompose(u.data(), 3, 3, values.data(), v.data(), work.data())) return matrix;
  return Mat3_Multiply(u, Mat3_Transpose(v));
}

/// At half a turn the matrix is symmetric, and only its diagonal still tells the axis.
template <typename T>
Vec3Of<T> HalfTurnAxis(const Mat3Of<T>& r) {
  // Half a turn about the unit axis u is 2 u u^T - I, so a diagonal element is 2 * u[k]^2 - 1.
  // Rounding can put it just below -1, hence the max.
  const auto magnitude = [](T diagonal) { return std::sqrt(std::max((diagonal + 1) / 2, T{0})); };
  const T x = magnitude(r[0]);
  const T y = r[1] < 0 ? -magnitude(r[4]) : magnitude(r[4]);
  const T z = r[2] < 0 ? -magnitude(r[8]) : magnitude(r[8]);
  // With x near zero, r[1] and r[2] hold no usable sign, so r[5] = 2 * y * z decides. The axis (0,
  // 0.6, -0.8) first gives z = 0.8; r[5] is -0.96, so z is flipped.
  const bool flipZ = x < std::abs(y) && x < std::abs(z) && (y * z > 0) != (r[5] > 0);
  return {x, y, flipZ ? -z : z};
}

}  // namespace

template <typename T>
Mat3Of<T> Rectify_RotVecToMat(const Vec3Of<T>& vector, RotationJacobian<T>* jacobian) {
  const T angle = Vec3_Length(vector);
  if (angle < kSmallestAngle) {
    if (jacobian) *jacobian = kGenerators<T>;
    return Mat3_Identity<T>();
  }
  const Vec3Of<T> u = Vec3_Normalize(vector);
  if (jacobian) *jacobian = MatrixDerivative(u, angle);

  const T c = std::cos(angle), s = std::sin(angle);
  const Mat3Of<T> identity = Mat3_Identity<T>(), cross = Mat3_CrossProduct(u);
  Mat3Of<T> matrix;
  for (int k = 0; k < 9; ++k) matrix[k] = c * identity[k] + (1 - c) * (u[k / 3] * u[k % 3]) + s * cross[k];
  return matrix;
}

template <typename T>
Vec3Of<T> Rectify_MatToRotVec(const Mat3Of<T>& matrix, RotationJacobian<T>* jacobian) {
  const Mat3Of<T> r = Orthonormalized(matrix);
  const Vec3Of<T> skew{r[7] - r[5], r[2] - r[6], r[3] - r[1]};
  const T s = std::sqrt(Vec3_Dot(skew, skew) / 4);
  const T c = Clamp<T>((r[0] + r[4] + r[8] - 1) / 2, -1, 1);
  // The arc cosine of c alone would lose a small angle in the rounding of the trace: 3e-4 radians in single precision.
  const T angle = std::atan2(s, c);

  if (s < kSmallestSine) {
    if (jacobian) *jacobian = VectorDerivative<T>(skew, c > 0 ? 0.5 : 0, 0);
    return c > 0 ? Vec3Of<T>{} : Vec3_ScaleAdd(Vec3_Normalize(HalfTurnAxis(r)), angle);
  }
  // `skew` is the axis times 2 * s. A quarter turn about z has skew = (0, 0, 2) and s = 1, so the
  // scale is pi / 4 and the vector (0, 0, pi / 2).
  const T scale = angle / (2 * s);
  if (jacobian) *jacobian = VectorDerivative(skew, scale, (angle * c - s) / (4 * s * s * s));
  return Vec3_ScaleAdd(skew, scale);
}

template <typename T>
Mat3Of<T> Rotation_FromEulerXyzTransposed(const Vec3Of<T>& angles) {
  const T sa = std::sin(angles[0]), sb = std::sin(angles[1]), sc = std::sin(angles[2]);
  const T ca = std::cos(angles[0]), cb = std::cos(angles[1]), cc = std::cos(angles[2]);
  // clang-format off
  return { cb * cc,  ca * sc + sa * sb * cc,  sa * sc - ca * sb * cc,
          -cb * sc,  ca * cc - sa * sb * sc,  ca * sb * sc + sa * cc,
           sb,      -sa * cb,                 ca * cb};
  // clang-format on
}

template Mat3F Rectify_RotVecToMat(const Vec3F&, RotationJacobian<float>*);
template Mat3D Rectify_RotVecToMat(const Vec3D&, RotationJacobian<double>*);
template Vec3F Rectify_MatToRotVec(const Mat3F&, RotationJacobian<float>*);
template Vec3D Rectify_MatToRotVec(const Mat3D&, RotationJacobian<double>*);
template Mat3F Rotation_FromEulerXyzTransposed(const Vec3F&);
template Mat3D Rotation_FromEulerXyzTransposed(const Vec3D&);

// Going through a matrix folds full turns away: the vector is at most pi long, up to rounding.
Vec3D CALDATALIB_EulerToRotVecA(const Vec3D& degrees) {
  return CALDATALIB_MatToRotVec(Rotation_FromEulerXyzTransposed(Vec3_ScaleAdd(degrees, kCodecRadiansPerDegree)));
}

Vec3D CALDATALIB_EulerToRotVecB(const Vec3D& degrees) {
  // Rz(a) Ry(b) Rx(c) is the transpose of Rx(-c) Ry(-b) Rz(-a).
  return CALDATALIB_EulerToRotVecA({-degrees[2], -degrees[1], -degrees[0]});
}

}  // namespace zeph
