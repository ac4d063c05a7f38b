// The singular value decomposition A = U diag(W) V^T of small row-major matrices, for float and double.
#pragma once

namespace zeph {

/// Golub-Reinsch, for any m x n. `a` is replaced by U (m x n), `w` receives the n non-negative singular values in no
/// particular order and `v` the n x n matrix V; `work` holds n values. False when a value has not converged after 30
/// passes, as happens for NaN; the factors are then meaningless.
template <typename T>
bool Svd_Decompose(T* a, int m, int n, T* w, T* v, T* work);

/// Orders the values from largest to smallest, and the columns of U and V with them.
template <typename T>
void Svd_SortDescending(T* u, int m, int n, T* w, T* v);

/// Svd_Decompose for m >= n. A wider matrix gives false, with a complaint on standard error.
bool MatF32_Svd(float* a, int m, int n, float* w, float* v, float* work);

/// Svd_Decompose for m >= n. A wider matrix gives false.
bool CALDATALIB_Svd(double* a, int m, int n, double* w, double* v, double* work);

}  // namespace zeph
