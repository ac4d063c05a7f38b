/*
 * Small dense linear algebra for the motion fits: products, eigenvectors, singular values, least
 * squares and QR. The eigenvalue and SVD routines are Jacobi methods that turn pairs of rows
 * through Rotation until nothing is left to remove, then order the results with SortDescending.
 * Lin_SolveSvd transposes its matrix for Lin_JacobiSvd and builds the solution from the three
 * results. Vectors are stored as rows throughout those routines, and inputs taken as a mutable
 * View are overwritten.
 */
#include "lowlight/fusion/registration/linear.h"

#include <cfloat>
#include <cmath>
#include <numeric>

#include "base/owners.h"
#include "lowlight/fusion/registration/random_tables.h"

namespace zeph {
namespace {

std::span<double> Row(View<double> matrix, int row) { return {matrix.row(row), static_cast<size_t>(matrix.width)}; }

double Dot(std::span<const double> a, std::span<const double> b) {
  return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

void Scale(std::span<double> values, double factor) {
  for (double& value : values) value *= factor;
}

void AddScaled(std::span<double> to, std::span<const double> values, double factor) {
  for (size_t index = 0; index < to.size(); ++index) to[index] += factor * values[index];
}

void SetIdentity(View<double> matrix) {
  View_Fill(matrix, 0.0);
  for (int index = 0; index < matrix.height; ++index) matrix.at(index, index) = 1;
}

struct Rotation {
  // Sets a to a * cosine - b * sine and b to a * sine + b * cosine. The exchange hands on the old
  // a, which the second formula needs after a has changed. With cosine 0 and sine 1, (3, 4)
  // becomes (-4, 3).
  void operator()(double& a, double& b) const { b = std::exchange(a, a * cosine - b * sine) * sine + b * cosine; }

  void applyToRows(View<double> matrix, int first, int second) const {
    for (int x = 0; x < matrix.width; ++x) (*this)(matrix.at(x, first), matrix.at(x, second));
  }

  double cosine;
  double sine;
};

/// Largest first; the rows of the matrices move along.
void SortDescending(std::span<double> values, std::initializer_list<View<double>> matrices) {
  for (int index = 0; index + 1 < std::ssize(values); ++index) {
    // Takes the first of equal values, so ties cause no swap.
    const auto largest = static_cast<int>(std::max_element(values.begin() + index, values.end()) - values.begin());
    if (largest == index) continue;
    std::swap(values[index], values[largest]);
    for (const View<double>& matrix : matrices) {
      std::swap_ranges(matrix.row(index), matrix.row(index) + matrix.width, matrix.row(largest));
    }
  }
}

/// The column and row of the element above the diagonal with the largest magnitude.
Point LargestOffDiagonal(ConstView<double> a) {
  Point best{1, 0};
  // Below any magnitude, so that even a matrix of zeros yields a valid element.
  double largest = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = y + 1; x < a.width; ++x) {
      if (const double size = std::abs(a.at(x, y)); size > largest) {
        largest = size;
        best = {x, y};
      }
    }
  }
  return best;
}

/// Turns two rows until they are orthogonal, unless they are so already. `squares` follows their squared lengths.
bool Orthogonalise(View<double> at, View<double> vt, std::span<double> squares, int i, int j, bool recount) {
  double p = Dot(Row(at, i), Row(at, j));
  // The test is relative to the lengths of both rows, so the scale of the matrix does not matter.
  // Returning false tells the caller that this pair needed no turn.
  if (std::abs(p) <= 2.0 * FLT_EPSILON * std::sqrt(squares[i] * squares[j])) return false;
  p *= 2;
  const double beta = squares[i] - squares[j], gamma = std::hypot(p, beta);
  double cosine, sine, delta;
  // Both branches give the larger squared length to row i and pick the form that adds numbers of
  // equal sign, which avoids cancellation. Squares of 5 and 2 with a dot product of 2 make p 4,
  // beta 3, gamma 5 and delta 16 * 0.5 / 8 = 1, so they become 6 and 1.
  if (beta < 0) {
    delta = (gamma - beta) * 0.5;
    sine = std::sqrt(delta / gamma);
    cosine = p / (2 * gamma * sine);
  } else {
    cosine = std::sqrt((gamma + beta) / (2 * gamma));
    sine = p / (2 * gamma * cosine);
    delta = p * p * 0.5 / (gamma + beta);
  }
  squares[i] += delta;
  squares[j] -= delta;
  // Turning vt along with at keeps at equal to vt times the matrix the caller started with.
  for (const View<double>& matrix : {at, vt}) Rotation{cosine, -sine}.applyToRows(matrix, i, j);
  // Updating by delta gathers rounding errors, so the lengths are measured afresh on request, or
  // once one is no longer positive.
  if (recount || !(squares[i] > 0 && squares[j] > 0)) {
    for (const int row : {i, j}) squares[row] = Dot(Row(at, row), Row(at, row));
  }
  return true;
}

/// Fills a row with a pseudo-random vector that is orthogonal to those above it, and returns its length.
double DrawOrthogonalRow(View<double> at, int index, size_t& cursor) {
  const std::span<double> row = Row(at, index);
  // One bit of each table entry chooses the sign.
  for (double& value : row) value = (kSampleTable[cursor++ % kSampleTable.size()] & 256 ? 1.0 : -1.0) / at.width;
  // The second pass removes what rounding left of the rows above. Subtracting the dot product
  // alone is right only if those rows have unit length, or are zero, which Lin_JacobiSvd sees to
  // by scaling them in order.
  for (int pass = 0; pass < 2; ++pass) {
    for (int above = 0; above < index; ++above) {
      AddScaled(row, Row(at, above), -Dot(row, Row(at, above)));
      double sum = 0;
      for (const double value : row) sum += std::abs(value);
      // Rescaling keeps the remainder from becoming tiny; a row that vanished stays zero and makes
      // the returned length 0.
      Scale(row, sum != 0 ? 1 / sum : 0);
    }
  }
  return std::sqrt(Dot(row, row));
}

}  // namespace

void Lin_Gemm(ConstView<double> a, ConstView<double> b, ConstView<double> c, View<double> d, uint32_t flags,
              double alpha, double beta) {
  // Computes d = alpha * a * b + beta * c, with a or b transposed on request. As d is written
  // while a and b are still being read, it must not share memory with them. An empty c drops the
  // last term.
  const bool flipA = flags & kLinTransposeA, flipB = flags & kLinTransposeB;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      double sum = 0;
      for (int k = 0; k < (flipA ? a.height : a.width); ++k) {
        sum += (flipA ? a.at(y, k) : a.at(k, y)) * (flipB ? b.at(k, x) : b.at(x, k));
      }
      d.at(x, y) = alpha * sum + (c.empty() ? 0 : beta * c.at(x, y));
    }
  }
}

void Lin_JacobiEigen(View<double> a, std::span<double> values, View<double> vectors) {
  const int n = a.height;
  // Sorts the indices so that access stays on or above the diagonal. The rest of a is never read.
  const auto upper = [&](int i, int j) -> double& { return a.at(std::max(i, j), std::min(i, j)); };
  SetIdentity(vectors);
  for (int index = 0; index < n; ++index) values[index] = a.at(index, index);

  for (int rotations = 0; n > 1 && rotations < 30 * n * n; ++rotations) {
    const auto [l, k] = LargestOffDiagonal(a);
    // The diagonal lives in values from here on, while a holds the elements still to be removed.
    // This one is set to zero up front because the rotation is chosen to cancel it.
    const double p = std::exchange(upper(k, l), 0.0);
    // Stops once the largest remaining element is negligible; the negated form also stops on a
    // value that is not a number.
    if (!(std::abs(p) > DBL_EPSILON)) break;
    const double y = (values[l] - values[k]) * 0.5, sign = y < 0 ? -1 : 1;
    // As t is at least |p|, the turn is at most 45 degrees. For the matrix 2, 1, 1, 2, p is 1 and
    // y is 0, so t is 1 and the values 2 and 2 become 1 and 3.
    const double t = std::abs(y) + std::hypot(p, y), length = std::hypot(p, t);
    const Rotation rotate{t / length, sign * p / length};
    values[k] -= sign * (p / t) * p;
    values[l] += sign * (p / t) * p;
    for (int index = 0; index < n; ++index) {
      // Rows k and l are left out, as their diagonal elements were updated above and the element
      // between them is already zero.
      if (index != k && index != l) rotate(upper(index, k), upper(index, l));
    }
    rotate.applyToRows(vectors, k, l);
  }
  SortDescending(values, {vectors});
}

bool Lin_Eigen(ConstView<double> a, std::span<double> values, View<double> vectors) {
  if (a.width != a.height) return false;
  Vector<double> storage(static_cast<size_t>(a.width) * a.height);
  // Lin_JacobiEigen destroys its input, so it works on a copy and a stays intact.
  const View<double> copy = PackedView(storage.data(), a.width, a.height);
  View_Copy(a, copy);
  Lin_JacobiEigen(copy, values, vectors);
  return true;
}

void Lin_JacobiSvd(View<double> at, std::span<double> values, View<double> vt) {
  const int n = at.height;
  SetIdentity(vt);
  // Squared lengths for now; they become singular values once the rows are orthogonal.
  for (int row = 0; row < n; ++row) values[row] = Dot(Row(at, row), Row(at, row));
  bool turned = true;
  for (int sweep = 0; turned && sweep < std::max(at.width, 30); ++sweep) {
    turned = false;
    for (int i = 0; i < n; ++i) {
      // The |= always makes the call, so each pair is visited even after one has turned. Even
      // sweeps measure the lengths afresh.
      for (int j = i + 1; j < n; ++j) turned |= Orthogonalise(at, vt, values, i, j, sweep % 2 == 0);
    }
  }
  // Measured from the rows themselves, so the errors of the running updates do not reach the
  // result.
  for (int row = 0; row < n; ++row) values[row] = std::sqrt(Dot(Row(at, row), Row(at, row)));
  SortDescending(values, {at, vt});

  size_t cursor = 0;
  for (int row = 0; row < n; ++row) {
    double length = values[row];
    while (length <= DBL_MIN && cursor < kSampleTable.size()) length = DrawOrthogonalRow(at, row, cursor);
    Scale(Row(at, row), length > DBL_MIN ? 1 / length : 0);
  }
}

void Lin_SolveSvd(ConstView<double> a, std::span<const double> b, std::span<double> x) {
  const int m = a.height, n = a.width;
  Vector<double> left(static_cast<size_t>(m) * n), right(static_cast<size_t>(n) * n), values(n);
  const View<double> at = PackedView(left.data(), m, n), vt = PackedView(right.data(), n, n);
  for (int row = 0; row < m; ++row) {
    // The rows of at are the columns of a, which is the layout Lin_JacobiSvd works on.
    for (int column = 0; column < n; ++column) at.at(row, column) = a.at(column, row);
  }
  Lin_JacobiSvd(at, values, vt);

  // Relative to the sum of the singular values: with 10 and 1e-16 the threshold is about 4.4e-15
  // and the second is dropped. Dividing by it would blow up the solution.
  const double threshold = 2 * DBL_EPSILON * std::accumulate(values.begin(), values.end(), 0.0);
  std::fill(x.begin(), x.end(), 0.0);
  for (int index = 0; index < n; ++index) {
    // Adds one right vector, weighted by how much of b lies along its left vector, divided by the
    // singular value.
    if (values[index] > threshold) AddScaled(x, Row(vt, index), Dot(Row(at, index), b) / values[index]);
  }
}

bool Lin_QrDecompose(ConstView<double> a, View<double> q, View<double> r) {
  const int n = a.height;
  View_Copy(a, r);
  SetIdentity(q);
  bool singular = false;
  for (int k = 0; k + 1 < n; ++k) {
    // Column k holds the reflection's vector from row k down, until the reflection has been applied.
    const auto v = [&](int row) -> double& { return r.at(k, row); };
    double scale = 0, squares = 0;
    for (int row = k; row < n; ++row) scale = std::max(scale, std::abs(v(row)));
    // A column that is already zero needs no reflection, but makes the matrix singular.
    if (scale == 0) {
      singular = true;
      continue;
    }
    for (int row = k; row < n; ++row) {
      // Dividing by the largest magnitude keeps the squares from overflowing or vanishing.
      v(row) /= scale;
      squares += v(row) * v(row);
    }
    // Sigma takes the sign of v(k), so the addition below cannot cancel. The column (3, 4) is
    // scaled to (0.75, 1), sigma is 1.25, the vector becomes (2, 1), and the new diagonal element
    // is -4 * 1.25 = -5.
    const double sigma = v(k) < 0 ? -std::sqrt(squares) : std::sqrt(squares);
    v(k) += sigma;
    const auto reflect = [&](const auto& element) {
      double sum = 0;
      for (int row = k; row < n; ++row) sum += v(row) * element(row);
      // Sigma * v(k) is half the squared length of v, so this is the usual reflection, which
      // subtracts twice the projection.
      for (int row = k; row < n; ++row) element(row) -= sum / (sigma * v(k)) * v(row);
    };
    for (int column = k + 1; column < n; ++column) reflect([&](int row) -> double& { return r.at(column, row); });
    for (int row = 0; row < n; ++row) reflect([&](int column) -> double& { return q.at(column, row); });
    // Must come last, since the reflections above still read v from this column.
    for (int row = k; row < n; ++row) v(row) = row == k ? -scale * sigma : 0;
  }
  // True means singular. The loop stops before the last column, so its diagonal element is tested
  // here.
  return singular || r.at(n - 1, n - 1) == 0;
}

}  // namespace zeph
