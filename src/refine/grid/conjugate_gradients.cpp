#include "refine/grid/conjugate_gradients.h"

#include <cmath>
#include <numeric>

#include "base/vectorised.h"
#include "refine/grid/crew.h"

namespace zeph {
namespace {

constexpr int kSolveParts = SolverCrew::kParts;
constexpr size_t kMinEntriesForPool = 20000;  // below this the hand-off costs more than the product

/// Sums run in this many independent lanes, which lets them vectorise and fixes their order on every processor.
constexpr int kLanes = kSparseRowMultiple;
using Lanes = std::array<float, kLanes>;

float Total(const Lanes& lanes) { return std::accumulate(lanes.begin(), lanes.end(), 0.0f); }

/// What a pass over the rows adds up.
struct Sums {
  double product = 0;  ///< r.z or p.q
  double norm = 0;     ///< the scaled residual's, squared
};

/// The vectors of the method under their usual letters: residual r, preconditioned residual z, direction p, q = A p.
struct Vectors {
  const float* diagonal;
  const float* scale;
  float* u;
  float* r;
  float* z;
  float* p;
  float* q;
  float* neighbourSums;
};

/// p = z + beta p and, by the same rule, q = A z + beta q: so the product needs only z complete, and an iteration has
/// two points at which the threads meet instead of three.
ZEPH_VECTORISED Sums TurnDirection(const float* __restrict diagonal, const float* __restrict z,
                                   const float* __restrict neighbourSums, float* __restrict p, float* __restrict q,
                                   float beta, RowRange rows) {
  Lanes product{};
  for (ptrdiff_t first = rows.begin; first < rows.end; first += kLanes) {
#pragma GCC unroll 1
    for (int lane = 0; lane < kLanes; ++lane) {
      const ptrdiff_t i = first + lane;
      p[i] = z[i] + beta * p[i];
      q[i] = (diagonal[i] * z[i] - neighbourSums[i]) + beta * q[i];
      product[lane] += p[i] * q[i];
    }
  }
  return {Total(product)};
}

ZEPH_VECTORISED Sums Advance(const float* __restrict diagonal, const float* __restrict scale, const float* __restrict p,
                             const float* __restrict q, float* __restrict u, float* __restrict r, float* __restrict z,
                             float alpha, RowRange rows) {
  Lanes product{}, norm{};
  for (ptrdiff_t first = rows.begin; first < rows.end; first += kLanes) {
#pragma GCC unroll 1
    for (int lane = 0; lane < kLanes; ++lane) {
      const ptrdiff_t i = first + lane;
      u[i] += alpha * p[i];
      r[i] -= alpha * q[i];
      z[i] = r[i] / diagonal[i];
      product[lane] += r[i] * z[i];
      norm[lane] += (r[i] * scale[i]) * (r[i] * scale[i]);
    }
  }
  return {Total(product), Total(norm)};
}

/// r = b - A start, with the other vectors cleared. The norm is that of the right side.
Sums DispRefine_GridResidual(const GridSystem& system, const Vectors& v, const SparseBlock& block) {
  SparsePattern_SumNeighbours(*system.matrix.pattern, block, system.start.data(), v.neighbourSums);
  Sums sums;
  for (int i = block.rows.begin; i < block.rows.end; ++i) {
    v.r[i] = system.rightSide[i] - (v.diagonal[i] * system.start[i] - v.neighbourSums[i]);
    v.u[i] = v.p[i] = v.q[i] = 0;
    const double scaled = system.rightSide[i] * v.scale[i];
    sums.norm += scaled * scaled;
  }
  return sums;
}

/// The sum of pass(block) over all blocks, in an order that does not depend on the pool.
template <typename Pass>
Sums SumOverBlocks(SolverCrew& crew, std::span<const SparseBlock> blocks, const Pass& pass) {
  std::array<Sums, kSolveParts> parts;
  crew.share([&](int part) {
    Sums sums;
    for (size_t i = blocks.size() * part / kSolveParts; i < blocks.size() * (part + 1) / kSolveParts; ++i) {
      const Sums ofBlock = pass(blocks[i]);
      sums = {sums.product + ofBlock.product, sums.norm + ofBlock.norm};
    }
    parts[part] = sums;
  });
  Sums total;
  for (const Sums& part : parts) total = {total.product + part.product, total.norm + part.norm};
  return total;
}

void Iterate(SolverCrew& crew, const GridSystem& system, const Vectors& v, const GridSolveLimits& limits,
             GridSolution& solution) {
  const SparsePattern& pattern = *system.matrix.pattern;
  const auto overBlocks = [&](const auto& pass) { return SumOverBlocks(crew, pattern.blocks.span(), pass); };
  const auto advance = [&](float alpha) {
    return overBlocks([&](const SparseBlock& block) {
      return Advance(v.diagonal, v.scale, v.p, v.q, v.u, v.r, v.z, alpha, block.rows);
    });
  };
  const auto turn = [&](float beta) {
    return overBlocks([&](const SparseBlock& block) {
      SparsePattern_SumNeighbours(pattern, block, v.z, v.neighbourSums);
      return TurnDirection(v.diagonal, v.z, v.neighbourSums, v.p, v.q, beta, block.rows);
    });
  };

  solution.iterations = 0;
  solution.relativeResidual = 0;
  const double rightNorm =
      overBlocks([&](const SparseBlock& block) { return DispRefine_GridResidual(system, v, block); }).norm;
  if (rightNorm == 0) {
    std::ranges::transform(system.start, v.u, std::negate{});
    return;
  }
  const double goal = rightNorm * limits.tolerance * limits.tolerance;
  Sums residual = advance(0);
  for (float beta = 0; residual.norm >= goal && solution.iterations < limits.maxIterations; ++solution.iterations) {
    const double curvature = turn(beta).product, previous = residual.product;
    if (!(curvature > 0)) break;  // rounding has used up the directions
    residual = advance(static_cast<float>(previous / curvature));
    beta = static_cast<float>(residual.product / previous);
  }
  solution.relativeResidual = static_cast<float>(std::sqrt(residual.norm / rightNorm));
}

}  // namespace

Result DispRefine_SolveGridCG(TaskPool* pool, const GridSystem& system, const GridSolveLimits& limits,
                              GridSolution& solution) {
  const SparsePattern& pattern = *system.matrix.pattern;
  if (pattern.columns.size() + pattern.rowCount() < kMinEntriesForPool) pool = nullptr;
  Plane<float> work;
  RETURN_IF_FAILED(work.allocate({static_cast<int>(pattern.rowCount()), 5}));
  RETURN_IF_FAILED(solution.correction.allocate(pattern.rowCount()));
  const Vectors v{system.matrix.diagonal.data(),
                  system.residualScale.data(),
                  solution.correction.data(),
                  work.row(0),
                  work.row(1),
                  work.row(2),
                  work.row(3),
                  work.row(4)};
  return SolverCrew::Run(pool, [&](SolverCrew& crew) { Iterate(crew, system, v, limits, solution); });
}

}  // namespace zeph
