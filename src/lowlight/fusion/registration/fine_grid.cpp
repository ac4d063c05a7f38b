/*
 * Refines a grid of motion models from coarse to fine and makes neighbouring cells agree.
 * Grid_RefineCells fits cells to their own pairs or lets them inherit from the coarser grid, and
 * Grid_SmoothCells then evens out a grid of such models. Grid_CoverageWeights scores cells by the
 * pairs around them, and Grid_AlignCellCorners uses those scores to average where shared corners
 * go. Fits in both directions of this work pass through FitPlausible, so an implausible model
 * never replaces what a cell already has.
 */
#include "lowlight/fusion/registration/fine_grid.h"

#include "lowlight/fusion/registration/coarse_grid.h"

namespace zeph {
namespace {

constexpr size_t kMinCellPairs = 6;
constexpr size_t kMinWeightedPairs = 30;

/// An implausible homography gets a second chance as an affine model.
std::optional<RegModel> FitPlausible(RegModelKind kind, std::span<const RegPair> pairs) {
  if (kind == RegModelKind::kHomography) {
    const auto homography = Fit_HomographyLsq(pairs);
    // A homography that could not be fitted at all ends the attempt; the affine fit is tried only
    // for one that exists but fails the check.
    if (!homography || Fit_CheckModel(*homography)) return homography;
  }
  const auto affine = Fit_AffineLsq(pairs);
  return affine && Fit_CheckModel(*affine) ? affine : std::nullopt;
}

RegPoint Map(const FusionHomography& h, RegPoint point) {
  const auto [x, y] = point;
  // Takes h8 to be 1 without reading it.
  const float w = h[6] * x + h[7] * y + 1;
  return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

Size CellSize(Size frame) {
  // Rounding up lets kFusionGrid cells cover the whole frame, so the last ones may reach beyond
  // its edge.
  return {DivideRoundingUp(frame.width, kFusionGrid), DivideRoundingUp(frame.height, kFusionGrid)};
}

}  // namespace

FusionVec<RegModel> Grid_RefineCells(RegModelKind kind, std::span<const RegModel> coarser, int side,
                                     std::span<const bool> isForeground, std::span<const RegPair> pairs, Size frame) {
  const GridCells cellOf(frame, side, side - 0.1);
  FusionVec<RegPairs> cells(side * side);
  for (const RegPair& pair : pairs) cells[cellOf(pair.reference)].push_back(pair);

  FusionVec<RegModel> models(cells.size());
  for (int cell = 0; cell < side * side; ++cell) {
    // Halves row and column to find the parent, so side must be even. With a side of 4, cell 6 is
    // row 1, column 2, and inherits from row 0, column 1 of the 2 x 2 grid, which is index 1.
    models[cell] = coarser[cell / side / 2 * (side / 2) + cell % side / 2];
    if (isForeground[cell] || cells[cell].size() < kMinCellPairs) continue;
    models[cell] = FitPlausible(kind, cells[cell]).value_or(models[cell]);
  }
  return models;
}

void Grid_SmoothCells(std::span<const RegModel> models, int side, std::span<FusionHomography> smoothed) {
  // Solves (I + kPull * Laplacian) x = models by Gauss-Seidel. A sweep leaves under 0.29 of the error, so these reach
  // double precision.
  constexpr double kPull = 0.1;
  // Inside the grid the neighbours weigh 4 * 0.1 against a diagonal of 1.4, which is where 0.29
  // comes from; 30 sweeps shrink an error to about 5e-17 of its size.
  constexpr int kSweeps = 30;
  FusionVec<RegModel> solution(models.begin(), models.end());
  // The view shares memory with solution, so cells visited earlier in a sweep already contribute
  // their new values.
  const View<RegModel> grid = PackedView(solution.data(), side, side);
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    for (int cell = 0; cell < side * side; ++cell) {
      const int x = cell % side, y = cell / side;
      RegModel sum = models[cell];
      double diagonal = 1;
      for (const Point next : {Point{x - 1, y}, Point{x + 1, y}, Point{x, y - 1}, Point{x, y + 1}}) {
        if (!grid.contains(next.x, next.y)) continue;
        for (size_t k = 0; k < sum.size(); ++k) sum[k] += kPull * grid.at(next.x, next.y)[k];
        // Grows with the neighbours that exist, 1.2 in a corner and 1.4 inside, so a grid of equal
        // models stays as it is.
        diagonal += kPull;
      }
      for (size_t k = 0; k < sum.size(); ++k) solution[cell][k] = sum[k] / diagonal;
    }
  }
  for (size_t cell = 0; cell < solution.size(); ++cell) {
    smoothed[cell] = RegModel_ToFloat(solution[cell]);
    // Removes any rounding left in h8, since Map and its like assume exactly 1.
    smoothed[cell].back() = 1;
  }
}

std::optional<CellWeights> Grid_CoverageWeights(std::span<const RegPair> pairs, Size frame) {
  constexpr struct {
    int cellsPerBin;
    float weight;
    float sparseScore;
  } kLevels[] = {{4, 0.2f, 0.3f}, {2, 0.3f, 0}, {1, 0.5f, 0}};
  if (pairs.size() < kMinWeightedPairs) return std::nullopt;
  const Size size = CellSize(frame);
  const auto cellOf = [](float position, int side) {
    return Clamp(SaturateCast<int>(position * (1.0f / static_cast<float>(side))), 0, kFusionGrid - 1);
  };

  CellWeights weights{};
  for (const auto& level : kLevels) {
    std::array<int, kFusionCells> counts{};
    const auto bin = [&](int x, int y) -> int& {
      return counts[y / level.cellsPerBin * kFusionGrid + x / level.cellsPerBin];
    };
    for (const RegPair& pair : pairs)
      ++bin(cellOf(pair.reference.x, size.width), cellOf(pair.reference.y, size.height));
    for (int cell = 0; cell < kFusionCells; ++cell) {
      const int count = bin(cell % kFusionGrid, cell / kFusionGrid);
      // A cell with 7 pairs, in a 2 x 2 bin with 12 and a 4 x 4 bin with 30, gets 0.2 + 0.3 + 0.5
      // * 0.6 = 0.8. The sparse score of the widest level keeps every weight above zero, which the
      // division in Grid_AlignCellCorners needs.
      weights[cell] += level.weight * (count >= 10 ? 1.0f : count >= 6 ? 0.6f : level.sparseScore);
    }
  }
  return weights;
}

void Grid_AlignCellCorners(const CellWeights& weights, Size frame, CellHomographies& cells) {
  constexpr int kSide = kFusionGrid + 1;
  const Size size = CellSize(frame);
  const auto cornersOf = [](int cell) {
    const int first = cell / kFusionGrid * kSide + cell % kFusionGrid;
    // Top left, top right, bottom left, bottom right. Neighbouring cells name the same vertex by
    // the same index, which is how their votes meet.
    return std::array{first, first + 1, first + kSide, first + kSide + 1};
  };
  const auto source = [&](int vertex) {
    // The last vertices are pulled back onto the last pixel of the frame.
    return RegPoint{static_cast<float>(std::min(vertex % kSide * size.width, frame.width - 1)),
                    static_cast<float>(std::min(vertex / kSide * size.height, frame.height - 1))};
  };

  struct Vote {
    RegPoint sum;
    float weight = 0;
  };
  std::array<Vote, kSide * kSide> votes;
  // All votes are gathered before any cell changes, or later cells would vote against models
  // already altered. Weights of 1 and 0.5 for x = 10 and x = 13 settle on 16.5 / 1.5 = 11.
  for (int cell = 0; cell < kFusionCells; ++cell) {
    for (const int vertex : cornersOf(cell)) {
      votes[vertex].sum = votes[vertex].sum + Map(cells[cell], source(vertex)) * weights[cell];
      votes[vertex].weight += weights[cell];
    }
  }
  for (int cell = 0; cell < kFusionCells; ++cell) {
    std::array<RegPair, 4> corners;
    const std::array vertices = cornersOf(cell);
    std::transform(vertices.begin(), vertices.end(), corners.begin(), [&](int vertex) {
      const auto& [sum, weight] = votes[vertex];
      return RegPair{source(vertex), {sum.x / weight, sum.y / weight}};
    });
    // A cell whose corners give no plausible model keeps its old one, which may then disagree with
    // its neighbours.
    if (const auto model = FitPlausible(RegModelKind::kHomography, corners)) cells[cell] = RegModel_ToFloat(*model);
  }
}

}  // namespace zeph
