// Small dense matrices of doubles, for the model estimators. A view's width counts its columns.
#pragma once

#include <span>

#include "base/view.h"

namespace zeph {

enum : uint32_t { kLinTransposeA = 1, kLinTransposeB = 2 };

/// d = alpha * a * b + beta * c, where `c` may be empty. `d` is apart from `a` and `b`.
void Lin_Gemm(ConstView<double> a, ConstView<double> b, ConstView<double> c, View<double> d, uint32_t flags = 0,
              double alpha = 1, double beta = 1);

/// The eigenvalues of a symmetric matrix, largest first, and their vectors as rows. Reads and destroys its upper half.
void Lin_JacobiEigen(View<double> a, std::span<double> values, View<double> vectors);

/// Lin_JacobiEigen on a copy. False when `a` is not square. Throws std::bad_alloc.
bool Lin_Eigen(ConstView<double> a, std::span<double> values, View<double> vectors);

/// The singular values of a matrix, largest first. `at` holds its transpose, with no more rows than columns, and
/// becomes the left vectors; `vt` gets the right ones, as rows too.
void Lin_JacobiSvd(View<double> at, std::span<double> values, View<double> vt);

/// The shortest least-squares solution of a x = b, for no fewer equations than unknowns. Throws std::bad_alloc.
void Lin_SolveSvd(ConstView<double> a, std::span<const double> b, std::span<double> x);

/// a = q r, by Householder reflections. Returns whether `a` is singular.
bool Lin_QrDecompose(ConstView<double> a, View<double> q, View<double> r);

}  // namespace zeph
