/*
 * Turns a list of vertex pairs into the pattern of a symmetric matrix, and sums over that pattern
 * block by block. Links are counted per vertex, each block sorts its own vertices into rows by
 * that count, and only then are the entries written, as row numbers. Summing walks a block in the
 * same order, one run of equal counts after another, so the layout and the sums must change
 * together.
 */
#include "refine/grid/sparse_matrix.h"

#include "base/numeric.h"

namespace zeph {
namespace {

/// Small enough for a block's share of the solver's vectors to stay in the first-level cache between two loops.
constexpr int kBlockRows = 1024;

/// Gives the vertices of a block their rows, and each vertex the place of its first entry. Returns the block's end.
int64_t LayOutBlock(SparsePattern& pattern, SparseBlock& block, const uint8_t* countOfVertex, int64_t* nextEntry) {
  for (int vertex = block.rows.begin; vertex < block.rows.end; ++vertex)
    ++block.rowsWithNeighbours[countOfVertex[vertex]];

  // A counting sort: in a first block whose vertices have 3, 1, 3 and 0 neighbours, they get rows
  // 2, 1, 3 and 0 and first entries 1, 0, 4 and 0, and the block ends at entry 7.
  std::array<int32_t, kMaxGridNeighbours + 1> row{};
  std::array<int64_t, kMaxGridNeighbours + 1> entry{};
  int32_t rowsSoFar = block.rows.begin;
  int64_t entriesSoFar = block.firstEntry;
  for (int count = 0; count <= kMaxGridNeighbours; ++count) {
    row[count] = rowsSoFar;
    entry[count] = entriesSoFar;
    rowsSoFar += block.rowsWithNeighbours[count];
    entriesSoFar += block.rowsWithNeighbours[count] * count;
  }
  for (int vertex = block.rows.begin; vertex < block.rows.end; ++vertex) {
    const uint8_t count = countOfVertex[vertex];
    pattern.neighbourCount[row[count]] = count;
    pattern.rowOfVertex[vertex] = row[count]++;
    nextEntry[vertex] = entry[count];
    entry[count] += count;
  }
  return entriesSoFar;
}

template <int kNeighbours>
void SumRows(const int32_t* __restrict columns, const float* __restrict x, float* __restrict sums, int rows) {
  for (int row = 0; row < rows; ++row, columns += kNeighbours) {
    // Without neighbours columns[0] must not be read, since it belongs to a later run or lies past
    // the end.
    float sum = kNeighbours > 0 ? x[columns[0]] : 0.0f;
    for (int i = 1; i < kNeighbours; ++i) sum += x[columns[i]];
    sums[row] = sum;
  }
}

constexpr std::array kSumRows{SumRows<0>, SumRows<1>, SumRows<2>, SumRows<3>, SumRows<4>, SumRows<5>,
                              SumRows<6>, SumRows<7>, SumRows<8>, SumRows<9>, SumRows<10>};
static_assert(kSumRows.size() == kMaxGridNeighbours + 1);

}  // namespace

Result SparsePattern_SetFromLinks(SparsePattern& pattern, int32_t vertexCount,
                                  std::span<const Vector<GridLink>> links) {
  // 2500 vertices give 2512 rows. The 12 extra ones keep a count of 0, so they are sorted to the
  // front of the last block, among its rows without neighbours.
  const int32_t rowCount = AlignUp(vertexCount, kSparseRowMultiple);
  Buffer<uint8_t> countOfVertex;
  Buffer<int64_t> nextEntry;
  RETURN_IF_FAILED(countOfVertex.allocateZeroed(rowCount));
  RETURN_IF_FAILED(nextEntry.allocate(rowCount));
  RETURN_IF_FAILED(pattern.rowOfVertex.allocate(rowCount));
  RETURN_IF_FAILED(pattern.neighbourCount.allocate(rowCount));
  RETURN_IF_FAILED(pattern.blocks.allocate(DivideRoundingUp(rowCount, kBlockRows)));
  for (const auto& list : links) {
    for (const GridLink link : list) ++countOfVertex[link.a], ++countOfVertex[link.b];
  }

  int32_t row = 0;
  int64_t entries = 0;
  for (SparseBlock& block : pattern.blocks) {
    // The empty braces zero the row counts, which LayOutBlock only increments.
    block = {{row, std::min(row + kBlockRows, rowCount)}, entries, {}};
    entries = LayOutBlock(pattern, block, countOfVertex.data(), nextEntry.data());
    row = block.rows.end;
  }

  RETURN_IF_FAILED(pattern.columns.allocate(entries));
  // This has to wait until every block has its rows, since a link may lead from one block to
  // another. Each link is stored at both ends, and nextEntry, indexed by vertex and not by row,
  // advances through that vertex's own range.
  for (const auto& list : links) {
    for (const GridLink link : list) {
      pattern.columns[nextEntry[link.a]++] = pattern.rowOfVertex[link.b];
      pattern.columns[nextEntry[link.b]++] = pattern.rowOfVertex[link.a];
    }
  }
  return POK;
}

// Writes only the block's own rows of `sums`, but may read `x` anywhere, so the two must not
// overlap.
void SparsePattern_SumNeighbours(const SparsePattern& pattern, const SparseBlock& block, const float* x, float* sums) {
  const int32_t* columns = pattern.columns.data() + block.firstEntry;
  sums += block.rows.begin;
  for (int count = 0; count <= kMaxGridNeighbours; ++count) {
    const int rows = block.rowsWithNeighbours[count];
    kSumRows[count](columns, x, sums, rows);
    columns += rows * count;
    sums += rows;
  }
}

}  // namespace zeph
