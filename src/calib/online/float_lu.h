// Small square linear systems in single precision.
#pragma once

#include <array>

namespace zeph {

/// A matrix of `order` rows and columns and, after FloatLU_Factor, its two triangular factors.
struct FloatLU {
  static constexpr int kMaxOrder = 9;
  using Row = std::array<float, kMaxOrder>;

  int order = 0;
  std::array<Row, kMaxOrder> rows{};
  std::array<int, kMaxOrder> pivots{};  ///< the row that step k exchanged with row k
};

/// Factors in place with scaled partial pivoting. False for a singular matrix.
bool FloatLU_Factor(FloatLU& lu);

/// The x with A x = b, for the factored A.
FloatLU::Row FloatLU_Solve(const FloatLU& lu, FloatLU::Row b);

}  // namespace zeph
