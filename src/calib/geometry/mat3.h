// Three-dimensional vectors and row-major 3 x 3 matrices, as values.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <limits>

namespace zeph {

template <std::floating_point T>
using Vec3Of = std::array<T, 3>;
// Element (row, col) is at index 3 * row + col, so the diagonal is at 0, 4 and 8.
template <std::floating_point T>
using Mat3Of = std::array<T, 9>;

using Vec3F = Vec3Of<float>;
using Vec3D = Vec3Of<double>;
using Mat3F = Mat3Of<float>;
using Mat3D = Mat3Of<double>;

template <typename T>
constexpr T Vec3_Dot(const Vec3Of<T>& a, const Vec3Of<T>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <typename T>
T Vec3_Length(const Vec3Of<T>& a) {
  return std::sqrt(Vec3_Dot(a, a));
}

// Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). Swapping the arguments flips the sign, and
// parallel vectors give zero.
template <typename T>
constexpr Vec3Of<T> Vec3_Cross(const Vec3Of<T>& a, const Vec3Of<T>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// a[i] * scale + offset.
template <typename T>
constexpr Vec3Of<T> Vec3_ScaleAdd(const Vec3Of<T>& a, T scale, T offset = 0) {
  return {a[0] * scale + offset, a[1] * scale + offset, a[2] * scale + offset};
}

/// For a vector that is not zero.
template <typename T>
Vec3Of<T> Vec3_Normalize(const Vec3Of<T>& a) {
  const T length = Vec3_Length(a);
  return {a[0] / length, a[1] / length, a[2] / length};
}

template <typename T = float>
constexpr Mat3Of<T> Mat3_Zero() {
  return {};
}

template <typename T = float>
constexpr Mat3Of<T> Mat3_Identity() {
  return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

/// The matrix that takes b to a x b.
template <typename T>
constexpr Mat3Of<T> Mat3_CrossProduct(const Vec3Of<T>& a) {
  // For a = (0, 0, 1) this is {0, -1, 0, 1, 0, 0, 0, 0, 0}, which takes (1, 0, 0) to (0, 1, 0).
  return {0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0};
}

// For a rotation this is also the inverse, without any division.
template <typename T>
constexpr Mat3Of<T> Mat3_Transpose(const Mat3Of<T>& a) {
  return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]};
}

template <typename T>
constexpr Vec3Of<T> Mat3_MulVec(const Mat3Of<T>& m, const Vec3Of<T>& v) {
  return {Vec3_Dot<T>({m[0], m[1], m[2]}, v), Vec3_Dot<T>({m[3], m[4], m[5]}, v), Vec3_Dot<T>({m[6], m[7], m[8]}, v)};
}

template <typename T>
constexpr Mat3Of<T> Mat3_Multiply(const Mat3Of<T>& a, const Mat3Of<T>& b) {
  Mat3Of<T> product{};
  // `row` is the index of a row's first element: 3 with `col` 2 gives product[5] = a[3] * b[2] +
  // a[4] * b[5] + a[5] * b[8].
  for (int row = 0; row < 9; row += 3) {
    for (int col = 0; col < 3; ++col) {
      product[row + col] = a[row] * b[col] + a[row + 1] * b[3 + col] + a[row + 2] * b[6 + col];
    }
  }
  return product;
}

/// A singular matrix gives the identity.
template <typename T>
Mat3Of<T> Mat3_Invert(const Mat3Of<T>& a) {
  const T determinant = a[0] * a[4] * a[8] + a[1] * a[5] * a[6] + a[2] * a[3] * a[7] - a[2] * a[4] * a[6] -
                        a[1] * a[3] * a[8] - a[0] * a[5] * a[7];
  // The limit is absolute, and double's for float too: a diagonal matrix of 1e-6 has the
  // determinant 1e-18 and counts as singular. The result alone does not tell this case from a true
  // inverse.
  if (std::abs(determinant) <= std::numeric_limits<double>::epsilon()) return Mat3_Identity<T>();
  // The transposed cofactors, row by row, still to be divided by the determinant.
  Mat3Of<T> inverse{a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                    a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                    a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
  for (T& element : inverse) element /= determinant;
  return inverse;
}

}  // namespace zeph
