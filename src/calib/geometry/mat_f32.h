// A small matrix of any size: `height` rows of `width` floats. It releases itself.
#pragma once

#include "base/owners.h"

namespace zeph {

using MatF32 = Plane<float>;

/// All zeros.
[[nodiscard]] inline Result MatF32_Create(MemMgr* memory, int rows, int cols, MatF32& matrix) {
  return matrix.allocateZeroed({cols, rows}, memory);
}

inline void MatF32_Release(MatF32& matrix) { matrix.reset(); }
inline void MatF32_Zero(View<float> matrix) { View_Fill(matrix, 0); }

/// `product` has the rows of `a` and the columns of `b`, and is neither of them.
inline void MatF32_Multiply(ConstView<float> a, ConstView<float> b, View<float> product) {
  MatF32_Zero(product);
  for (int row = 0; row < a.height; ++row) {
    for (int k = 0; k < a.width; ++k) {
      for (int col = 0; col < b.width; ++col) product.at(col, row) += a.at(k, row) * b.at(col, k);
    }
  }
}

}  // namespace zeph
