// Conjugate gradients with the diagonal as preconditioner, in single precision.
#pragma once

#include "base/task_pool.h"
#include "refine/grid/sparse_matrix.h"

namespace zeph {

/// A u = b, in the row order of the matrix.
struct GridSystem {
  SparseMatrixF matrix;
  Buffer<float> rightSide;
  Buffer<float> start;                   ///< the first guess
  std::span<const float> residualScale;  ///< norms are taken of the rows times this, in the units before scaling
};

struct GridSolveLimits {
  float tolerance;  ///< of the residual's norm, relative to that of the right side
  int maxIterations;
};

struct GridSolution {
  Buffer<float> correction;  ///< to add to the first guess; apart from it, so that an exact guess stays exact
  int iterations = 0;
  float relativeResidual = 0;
};

/// The pool, which may be null, does not change the result. PERR_NO_MEMORY.
Result DispRefine_SolveGridCG(TaskPool* pool, const GridSystem& system, const GridSolveLimits& limits,
                              GridSolution& solution);

}  // namespace zeph
