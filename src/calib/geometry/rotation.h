// Rotation vectors (the axis, scaled by the angle in radians), rotation matrices and Euler angles, for float and
// double.
#pragma once

#include "calib/geometry/mat3.h"

namespace zeph {

/// Entry [i][k] relates component i of a rotation vector to element k of its matrix.
template <typename T>
using RotationJacobian = std::array<Mat3Of<T>, 3>;

/// Rodrigues' formula. `jacobian` receives the derivative of the matrix by the vector.
template <typename T>
Mat3Of<T> Rectify_RotVecToMat(const Vec3Of<T>& vector, RotationJacobian<T>* jacobian = nullptr);

/// The vector of the rotation nearest to `matrix`. `jacobian` receives the derivative of the vector by the elements of
/// that rotation, or zeros at half a turn, where there is none.
template <typename T>
Vec3Of<T> Rectify_MatToRotVec(const Mat3Of<T>& matrix, RotationJacobian<T>* jacobian = nullptr);

/// (Rx(a) Ry(b) Rz(c)) transposed, for the angles (a, b, c) in radians.
template <typename T>
Mat3Of<T> Rotation_FromEulerXyzTransposed(const Vec3Of<T>& angles);

inline Mat3D CALDATALIB_RotVecToMat(const Vec3D& vector, RotationJacobian<double>* jacobian = nullptr) {
  return Rectify_RotVecToMat(vector, jacobian);
}

inline Vec3D CALDATALIB_MatToRotVec(const Mat3D& matrix) { return Rectify_MatToRotVec(matrix); }

/// The vector of (Rx(a) Ry(b) Rz(c)) transposed, for the angles (a, b, c) in degrees.
Vec3D CALDATALIB_EulerToRotVecA(const Vec3D& degrees);

/// The vector of Rz(a) Ry(b) Rx(c), for the angles (a, b, c) in degrees.
Vec3D CALDATALIB_EulerToRotVecB(const Vec3D& degrees);

}  // namespace zeph
