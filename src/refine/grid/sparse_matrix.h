// The symmetric matrices of the guide grid, laid out for fast products.
#pragma once

#include "base/owners.h"

namespace zeph {

/// Vectors are padded with zeros to whole slices.
inline constexpr int kSliceRows = 8;

/// The diagonal, and the other entries in slices of kSliceRows rows. A slice is as many steps long as its fullest row,
/// and a step holds the next entry of each row, or a zero: so a product runs without a branch per row.
struct SparseMatrixF {
  struct Step {
    std::array<int32_t, kSliceRows> column;
    std::array<float, kSliceRows> value;
  };

  int32_t size = 0;
  int64_t entryCount = 0;     ///< with the diagonal, without the padding
  Buffer<float> diagonal;     ///< padded
  Buffer<int32_t> firstStep;  ///< per slice, and one for the end
  Buffer<Step> steps;

  int sliceCount() const { return static_cast<int>(diagonal.size() / kSliceRows); }
};

}  // namespace zeph
