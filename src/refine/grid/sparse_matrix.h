// The matrices of the guide grid. With each vertex scaled by its normaliser, all their entries off the diagonal are -1,
// so a matrix is a diagonal and a pattern, and a product reads no values but the vector's.
#pragma once

#include <array>
#include <span>

#include "base/owners.h"

namespace zeph {

/// Two in each of the grid's five dimensions.
inline constexpr int kMaxGridNeighbours = 10;

/// The number of rows is a multiple of this, so that vector loops need no tail.
inline constexpr int kSparseRowMultiple = 16;

/// Two vertices that are neighbours.
struct GridLink {
  int32_t a;
  int32_t b;
};

/// The unit of work of a product. Its rows are sorted by their number of neighbours, which leaves loops of fixed length
/// where there would be an unpredictable branch per row.
struct SparseBlock {
  RowRange rows;
  int64_t firstEntry;
  std::array<int32_t, kMaxGridNeighbours + 1> rowsWithNeighbours;
};

/// Where a symmetric matrix has entries off its diagonal. Rows beyond the vertices have none.
struct SparsePattern {
  Buffer<int32_t> rowOfVertex;     ///< one per row
  Buffer<uint8_t> neighbourCount;  ///< by row
  Buffer<int32_t> columns;         ///< of all entries, row after row
  Buffer<SparseBlock> blocks;

  size_t rowCount() const { return rowOfVertex.size(); }
};

struct SparseMatrixF {
  const SparsePattern* pattern = nullptr;
  Buffer<float> diagonal;
};

/// Each pair occurs once in `links`, and no vertex more than kMaxGridNeighbours times. PERR_NO_MEMORY.
Result SparsePattern_SetFromLinks(SparsePattern& pattern, int32_t vertexCount, std::span<const Vector<GridLink>> links);

/// For each row of the block, sums[row] = the sum of x over its neighbours.
void SparsePattern_SumNeighbours(const SparsePattern& pattern, const SparseBlock& block, const float* x, float* sums);

}  // namespace zeph
