/*
 * Decomposes a matrix into U * W * V^T within the caller's arrays, by the Golub-Reinsch method.
 * Bidiagonalize reduces the input by Householder reflections and builds U and V from the vectors
 * they leave behind; shifted QR steps then shrink the superdiagonal, settling the values from the
 * last to the first. Factors bundles the arrays that these steps share. Each rotation of the
 * bidiagonal matrix is matched in U or V, which keeps the product the same. Sorting the values is
 * a separate step.
 */
#include "calib/geometry/svd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zeph {
namespace {

constexpr int kMaxPassesPerValue = 30;

/// A row-major matrix, or its transpose.
template <typename T>
struct Strided {
  T* data;
  int rows, cols;
  int rowStep, colStep;

  T& operator()(int row, int col) const { return data[row * rowStep + col * colStep]; }
  // Swaps the steps without copying, so that ReflectColumn can clear rows too. For a 4 x 3 matrix,
  // (2, 1) of the transpose is data[2 * 1 + 1 * 3], element (1, 2) of the original.
  Strided transposed() const { return {data, cols, rows, colStep, rowStep}; }
};

template <typename T>
struct Factors {
  Strided<T> u, v;
  T* diagonal;
  T* upper;  ///< upper[i] stands above diagonal[i]; upper[0] is 0
};

// Factoring out the larger side keeps the squares from overflowing: 3e200 and 4e200 give 4e200 *
// sqrt(1 + 0.5625) = 5e200.
template <typename T>
T Hypotenuse(T a, T b) {
  a = std::abs(a);
  b = std::abs(b);
  if (a < b) std::swap(a, b);
  return a == 0 ? T{0} : a * std::sqrt(1 + (b / a) * (b / a));
}

template <typename T>
T DotColumns(Strided<T> a, int colA, Strided<T> b, int colB, int firstRow) {
  T sum = 0;
  for (int row = firstRow; row < a.rows; ++row) sum += a(row, colA) * b(row, colB);
  return sum;
}

template <typename T>
void RotateColumns(Strided<T> a, int first, int second, T cosine, T sine) {
  for (int row = 0; row < a.rows; ++row) {
    const T x = a(row, first), y = a(row, second);
    a(row, first) = x * cosine + y * sine;
    a(row, second) = y * cosine - x * sine;
  }
}

/// Applies the Householder reflection that clears column `col` below `row` to the columns on its right, and leaves the
/// reflection's vector in the column. Returns the element that remains at (row, col).
template <typename T>
T ReflectColumn(Strided<T> a, int row, int col) {
  if (col >= a.cols) return 0;
  T scale = 0;
  for (int k = row; k < a.rows; ++k) scale += std::abs(a(k, col));
  if (scale == 0) return 0;

  for (int k = row; k < a.rows; ++k) a(k, col) /= scale;
  const T squaredLength = DotColumns(a, col, a, col, row);
  // The sign opposite to the pivot's makes the subtraction below add magnitudes, so nothing
  // cancels. For the column (3, 4) the scale is 7, the vector left behind is (8, 4) and the result
  // is -5.
  const T remaining = -std::copysign(std::sqrt(squaredLength), a(row, col));
  const T divisor = a(row, col) * remaining - squaredLength;
  a(row, col) -= remaining;
  for (int j = col + 1; j < a.cols; ++j) {
    const T weight = DotColumns(a, col, a, j, row) / divisor;
    for (int k = row; k < a.rows; ++k) a(k, j) += weight * a(k, col);
  }
  for (int k = row; k < a.rows; ++k) a(k, col) *= scale;
  return scale * remaining;
}

template <typename T>
void AccumulateRightReflections(const Factors<T>& f) {
  const int n = f.v.cols;
  const Strided<T> vectors = f.u.transposed();
  // Going backwards, each reflection meets only the part of V that is already formed. Column i of
  // V is scratch for the scaled vector until its row and column are reset to the identity's.
  for (int i = n - 1; i >= 0; --i) {
    const int next = i + 1;
    if (next < n && f.upper[next] != 0) {
      // Two divisions, because the product of the divisors may underflow.
      for (int k = next; k < n; ++k) f.v(k, i) = vectors(k, i) / vectors(next, i) / f.upper[next];
      for (int j = next; j < n; ++j) {
        const T weight = DotColumns(vectors, i, f.v, j, next);
        for (int k = next; k < n; ++k) f.v(k, j) += weight * f.v(k, i);
      }
    }
    for (int j = next; j < n; ++j) f.v(i, j) = f.v(j, i) = 0;
    f.v(i, i) = 1;
  }
}

template <typename T>
void AccumulateLeftReflections(const Factors<T>& f) {
  const Strided<T> u = f.u;
  for (int i = std::min(u.rows, u.cols) - 1; i >= 0; --i) {
    const T inverse = f.diagonal[i] != 0 ? 1 / f.diagonal[i] : T{0};
    for (int j = i + 1; j < u.cols; ++j) {
      u(i, j) = 0;
      if (inverse == 0) continue;
      const T weight = DotColumns(u, i, u, j, i + 1) / u(i, i) * inverse;
      for (int k = i; k < u.rows; ++k) u(k, j) += weight * u(k, i);
    }
    // Column i becomes the reflection's own: (8, 4) with the diagonal element -5 turns into (-1.6,
    // -0.8), then (-0.6, -0.8), and -5 times that is the original (3, 4).
    for (int k = i; k < u.rows; ++k) u(k, i) *= inverse;
    u(i, i) += 1;
  }
}

/// Returns the magnitude up to which an element of the bidiagonal matrix counts as zero.
template <typename T>
T Bidiagonalize(const Factors<T>& f) {
  T norm = 0;
  for (int i = 0; i < f.u.cols; ++i) {
    f.upper[i] = i == 0 ? T{0} : ReflectColumn(f.u.transposed(), i, i - 1);
    f.diagonal[i] = ReflectColumn(f.u, i, i);
    norm = std::max(norm, std::abs(f.diagonal[i]) + std::abs(f.upper[i]));
  }
  // The right reflections must come first: their vectors lie in the rows of `u`, which the left
  // pass overwrites.
  AccumulateRightReflections(f);
  AccumulateLeftReflections(f);
  return std::numeric_limits<T>::epsilon() * norm;
}

/// With diagonal[first - 1] negligible, rotates upper[first] away.
template <typename T>
void CancelUpper(const Factors<T>& f, int first, int last, T tolerance) {
  // With these start values the first round sets upper[first] to 0 and carries its old value on as
  // the bulge, which each rotation pushes one column further until it is negligible or past
  // `last`.
  T cosine = 0, sine = 1;
  for (int i = first; i <= last; ++i) {
    const T bulge = sine * f.upper[i];
    f.upper[i] *= cosine;
    if (std::abs(bulge) <= tolerance) return;
    const T length = Hypotenuse(bulge, f.diagonal[i]);
    cosine = f.diagonal[i] / length;
    sine = -bulge / length;
    f.diagonal[i] = length;
    RotateColumns(f.u, first - 1, i, cosine, sine);
  }
}

/// The first index of the block that ends at `last` and is coupled to nothing before it.
template <typename T>
int SplitBlock(const Factors<T>& f, int last, T tolerance) {
  for (int first = last; first > 0; --first) {
    if (std::abs(f.upper[first]) <= tolerance) return first;
    if (std::abs(f.diagonal[first - 1]) <= tolerance) {
      CancelUpper(f, first, last, tolerance);
      return first;
    }
  }
  return 0;
}

/// The first diagonal element of the block, shifted by the nearer eigenvalue of its trailing 2 x 2 part.
template <typename T>
T ShiftedStart(const Factors<T>& factors, int first, int last) {
  const T x = factors.diagonal[first], y = factors.diagonal[last - 1], z = factors.diagonal[last];
  const T g = factors.upper[last - 1], h = factors.upper[last];
  // h, y and x serve as divisors; SplitBlock ends a block at a negligible one, so they are not
  // zero here.
  const T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
  return ((x - z) * (x + z) + h * (y / (f + std::copysign(Hypotenuse(f, T{1}), f)) - h)) / x;
}

/// One implicitly shifted QR step: a bulge is chased down the block by rotations from the right and from the left.
template <typename T>
void QrStep(const Factors<T>& factors, int first, int last) {
  T f = ShiftedStart(factors, first, last), x = factors.diagonal[first];
  // Not a rotation yet: the ones make the first round take upper[first + 1] whole.
  T c = 1, s = 1;
  const auto aimRotation = [&](T along, T across) {
    const T length = Hypotenuse(along, across);
    if (length != 0) c = along / length, s = across / length;
    return length;
  };
  for (int j = first; j < last; ++j) {
    T g = c * factors.upper[j + 1], y = factors.diagonal[j + 1];
    // In the first round this store is scratch, cleared after the loop; later it absorbs the bulge
    // to the right of the superdiagonal.
    factors.upper[j] = aimRotation(f, s * factors.upper[j + 1]);
    RotateColumns(factors.v, j, j + 1, c, s);
    f = x * c + g * s;
    g = g * c - x * s;
    const T bulge = y * s;
    y *= c;

    factors.diagonal[j] = aimRotation(f, bulge);
    RotateColumns(factors.u, j, j + 1, c, s);
    f = c * g + s * y;
    x = c * y - s * g;
  }
  factors.upper[first] = 0;
  factors.upper[last] = f;
  factors.diagonal[last] = x;
}

template <typename T>
bool ConvergeValue(const Factors<T>& f, int last, T tolerance) {
  for (int pass = 0; pass < kMaxPassesPerValue; ++pass) {
    const int first = SplitBlock(f, last, tolerance);
    // A block of one element is a finished value, but an infinite or NaN one counts as failure.
    if (first == last) return std::isfinite(f.diagonal[last]);
    QrStep(f, first, last);
  }
  return false;
}

}  // namespace

template <typename T>
bool Svd_Decompose(T* a, int m, int n, T* w, T* v, T* work) {
  const Factors<T> factors{{a, m, n, n, 1}, {v, n, n, n, 1}, w, work};
  const T tolerance = Bidiagonalize(factors);
  // Later blocks end before k, so a finished value is not touched again.
  for (int k = n - 1; k >= 0; --k) {
    if (!ConvergeValue(factors, k, tolerance)) return false;
    // The value and its column of `v` change sign together, which leaves the product the same.
    if (w[k] >= 0) continue;
    w[k] = -w[k];
    for (int row = 0; row < n; ++row) factors.v(row, k) = -factors.v(row, k);
  }
  return true;
}

template <typename T>
void Svd_SortDescending(T* u, int m, int n, T* w, T* v) {
  // A selection sort, in which the columns of `u` and `v` move along with their value.
  for (int k = 0; k < n; ++k) {
    const auto largest = std::max_element(w + k, w + n) - w;
    std::swap(w[k], w[largest]);
    for (int row = 0; row < m; ++row) std::swap(u[row * n + k], u[row * n + largest]);
    for (int row = 0; row < n; ++row) std::swap(v[row * n + k], v[row * n + largest]);
  }
}

template bool Svd_Decompose(float*, int, int, float*, float*, float*);
template bool Svd_Decompose(double*, int, int, double*, double*, double*);
template void Svd_SortDescending(float*, int, int, float*, float*);
template void Svd_SortDescending(double*, int, int, double*, double*);

bool MatF32_Svd(float* a, int m, int n, float* w, float* v, float* work) {
  // A square matrix is accepted; one with more columns than rows is refused before any array is
  // written.
  if (m >= n) return Svd_Decompose(a, m, n, w, v, work);
  std::fputs("#rows must be > #cols \n", stderr);
  return false;
}

bool CALDATALIB_Svd(double* a, int m, int n, double* w, double* v, double* work) {
  return m >= n && Svd_Decompose(a, m, n, w, v, work);
}

}  // namespace zeph
