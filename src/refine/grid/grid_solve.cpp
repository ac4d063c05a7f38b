/*
 * Smooths a disparity map by solving for one value per grid vertex instead of one per pixel. The
 * pixels of each vertex are summed into a confidence-weighted mean, the means and the links
 * between vertices form a linear system, and conjugate gradients find a correction to the means.
 * The corrected values are then painted back over the pixels. Summing and painting both go cell by
 * cell through the same walk, which ties a cell's local vertex numbers to matrix rows.
 */
#include "refine/grid/grid_solve.h"

#include "base/bands.h"
#include "refine/grid/conjugate_gradients.h"
#include "refine/grid/hole_fill.h"
#include "refine/refine.h"

namespace zeph {
namespace {

constexpr float kLowLightSmoothness = 8.0f;
constexpr GridSolveLimits kLimits{1e-4f, 150};

/// Over the pixels of a vertex.
struct VertexSums {
  // 64 bits, because a single pixel can add almost 2^40 to the weighted sum: a 32-bit confidence
  // times 255.
  uint64_t weight;
  uint64_t weightedDisparity;
};

/// Calls visit(cell, rows, scratch) with the matrix rows of each cell's vertices and one T for each of them.
template <typename T, typename Visit>
Result ForEachCell(TaskPool* pool, const GuideGrid& grid, const Visit& visit) {
  const GridLattice& lattice = grid.lattice;
  const ConstView<int32_t> firstVertex = lattice.firstVertex;
  return RunBands(pool, firstVertex.height, [&](RowRange band) -> Result {
    Buffer<T> scratch;
    RETURN_IF_FAILED(scratch.allocate(static_cast<size_t>(lattice.cellSize) * lattice.cellSize));
    for (int index = band.begin * firstVertex.width; index < band.end * firstVertex.width; ++index) {
      const bool last = index + 1 == firstVertex.width * firstVertex.height;
      // A cell's vertices are numbered in one run that ends where the next cell's begins. First
      // vertices 0, 3 and 7 with 9 vertices in all give 0 to 2, 3 to 6 and 7 to 8.
      const int32_t first = firstVertex.data[index], end = last ? lattice.vertexCount : firstVertex.data[index + 1];
      visit(lattice.cell(index % firstVertex.width, index / firstVertex.width),
            grid.neighbours.rowOfVertex.span().subspan(first, end - first), scratch.data());
    }
    return POK;
  });
}

void SumCell(ConstView<uint16_t> vertices, ConstView<int32_t> confidence, ConstView<uint8_t> disparity,
             VertexSums* __restrict sums) {
  for (int y = 0; y < vertices.height; ++y) {
    for (int x = 0; x < vertices.width; ++x) {
      // Widening straight from int32_t would extend the sign and turn a confidence above 2^31 into
      // a huge weight.
      const uint64_t weight = static_cast<uint32_t>(confidence.at(x, y));
      VertexSums& sum = sums[vertices.at(x, y)];
      sum.weight += weight;
      sum.weightedDisparity += weight * disparity.at(x, y);
    }
  }
}

/// (s L + diag(weights)) y = weighted disparities, divided by s Dn and written in the unknowns u = Dn y.
Result DispRefine_BuildGridSystem(TaskPool* pool, const GuideGrid& grid, ConstView<int32_t> confidence,
                                  ConstView<uint8_t> disparity, GridSystem& system, Buffer<float>& means) {
  const size_t rowCount = grid.neighbours.rowCount();
  for (Buffer<float>* vector : {&system.matrix.diagonal, &system.rightSide, &system.start, &means}) {
    RETURN_IF_FAILED(vector->allocate(rowCount));
  }
  // The pattern and the scale point into the grid, which must outlive the system.
  system.matrix.pattern = &grid.neighbours;
  system.residualScale = grid.normaliser.span();

  // Brings the smoothness to the unit of the summed confidences.
  const float s = grid.smoothness * kFullConfidence;
  const auto setRow = [&](int32_t row, const VertexSums& sums) {
    // At least 1, so that the mean of a vertex without weight is 0 and not a division by 0.
    const auto weight = static_cast<double>(std::max<int64_t>(static_cast<int64_t>(sums.weight), 1));
    const float n = grid.normaliser[row], dataWeight = static_cast<float>(weight) / (s * n * n);
    // Confidences 16384 and 8192 on disparities 100 and 40 sum to 24576 and 1966080, a mean of 80.
    means[row] = static_cast<float>(static_cast<double>(static_cast<int64_t>(sums.weightedDisparity)) / weight);
    system.start[row] = n * means[row];
    system.rightSide[row] = dataWeight * system.start[row];
    system.matrix.diagonal[row] = grid.laplacian.diagonal[row] + dataWeight;
  };
  // Rows without a vertex take part in the solve too, so they need defined values: weight 1 and
  // mean 0, which makes their right side 0.
  for (const int32_t spare : grid.neighbours.rowOfVertex.span().subspan(grid.lattice.vertexCount)) setRow(spare, {});
  return ForEachCell<VertexSums>(pool, grid, [&](const Rect& cell, std::span<const int32_t> rows, VertexSums* sums) {
    std::fill_n(sums, rows.size(), VertexSums{});
    SumCell(grid.lattice.localVertex.crop(cell), confidence.crop(cell), disparity.crop(cell), sums);
    for (size_t vertex = 0; vertex < rows.size(); ++vertex) setRow(rows[vertex], sums[vertex]);
  });
}

void PaintCell(ConstView<uint16_t> vertices, const uint8_t* __restrict levels, View<uint8_t> disparity) {
  for (int y = 0; y < vertices.height; ++y) {
    const uint16_t* vertexRow = vertices.row(y);
    uint8_t* out = disparity.row(y);
    for (int x = 0; x < vertices.width; ++x) out[x] = levels[vertexRow[x]];
  }
}

}  // namespace

Result DispRefine_SplatToGrid(TaskPool* pool, const GuideGrid& grid, ConstView<int32_t> confidence,
                              View<uint8_t> disparity) {
  GridSystem system;
  Buffer<float> means;
  GridSolution solution;
  // Reads all of `disparity` before the painting below overwrites it. If this or the solve fails,
  // the map is still as it was passed in.
  RETURN_IF_FAILED(DispRefine_BuildGridSystem(pool, grid, confidence, disparity, system, means));
  RETURN_IF_FAILED(DispRefine_SolveGridCG(pool, system, kLimits, solution));
  return ForEachCell<uint8_t>(pool, grid, [&](const Rect& cell, std::span<const int32_t> rows, uint8_t* levels) {
    std::ranges::transform(rows, levels, [&](int32_t row) {
      // The solver's unknowns are the disparities times the normaliser, so the correction is
      // divided by it: a mean of 80, a correction of 1.5 and a normaliser of 0.5 give 83.
      return SaturateCast<uint8_t>(means[row] + solution.correction[row] / grid.normaliser[row]);
    });
    PaintCell(grid.lattice.localVertex.crop(cell), levels, disparity.crop(cell));
  });
}

Result DispRefine_SolveOnGrid(TaskPool* pool, GuideGrid* grid, ConstView<int32_t> confidence, View<uint8_t> disparity,
                              bool lowLight) {
  if (!grid || !SameSize(grid->lattice.localVertex, disparity) || !SameSize(confidence, disparity)) {
    return PERR_INVALID_ARG;
  }
  // Comes after the checks, so that a refused call changes nothing, and before the solve, which
  // would take a hole's 0 for a real disparity.
  RETURN_IF_FAILED(DispRefine_FillHoles(pool, disparity));
  if (lowLight) grid->smoothness = kLowLightSmoothness;
  return DispRefine_SplatToGrid(pool, *grid, confidence, disparity);
}

}  // namespace zeph
