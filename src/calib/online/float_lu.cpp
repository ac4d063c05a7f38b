/*
 * Solves small square linear systems by LU factorisation with scaled row pivoting. FloatLU_Factor
 * overwrites the matrix with both factors and notes its row swaps in `pivots`; once it has
 * returned true, FloatLU_Solve can use them for one right-hand side after another.
 */
#include "calib/online/float_lu.h"

#include <algorithm>
#include <cmath>

namespace zeph {

bool FloatLU_Factor(FloatLU& lu) {
  constexpr float kSmallestPivot = 1e-20f;
  auto& rows = lu.rows;
  FloatLU::Row scales{};
  for (int i = 0; i < lu.order; ++i) {
    float largest = 0;
    for (int j = 0; j < lu.order; ++j) largest = std::max(largest, std::abs(rows[i][j]));
    if (largest < kSmallestPivot) return false;
    scales[i] = 1 / largest;
  }
  for (int k = 0; k < lu.order; ++k) {
    float best = 0;
    for (int i = k; i < lu.order; ++i) {
      // Pivots are compared relative to their row's largest element, so multiplying a row by a
      // constant does not favour it.
      if (const float scaled = scales[i] * std::abs(rows[i][k]); scaled > best) {
        best = scaled;
        lu.pivots[k] = i;
      }
    }
    if (best < kSmallestPivot) return false;
    // Whole rows move, including the multipliers already stored left of the diagonal.
    std::swap(rows[k], rows[lu.pivots[k]]);
    std::swap(scales[k], scales[lu.pivots[k]]);
    for (int i = k + 1; i < lu.order; ++i) {
      rows[i][k] /= rows[k][k];
      for (int j = k + 1; j < lu.order; ++j) rows[i][j] -= rows[i][k] * rows[k][j];
    }
  }
  return true;
}

FloatLU::Row FloatLU_Solve(const FloatLU& lu, FloatLU::Row b) {
  for (int i = 0; i < lu.order; ++i) {
    // Swapping step by step works because entries after i have not been changed yet.
    std::swap(b[i], b[lu.pivots[i]]);
    for (int j = 0; j < i; ++j) b[i] -= lu.rows[i][j] * b[j];
  }
  for (int i = lu.order - 1; i >= 0; --i) {
    for (int j = i + 1; j < lu.order; ++j) b[i] -= lu.rows[i][j] * b[j];
    b[i] /= lu.rows[i][i];
  }
  return b;
}

}  // namespace zeph
