/*
 * Fits motion models to point pairs, from one affine model for the whole frame down to a
 * homography for each of 3 x 3 cells. It stops at the global model when that has enough inliers
 * everywhere, or when there are too few pairs for more. Otherwise a first round of cell models
 * serves only to filter the pairs. The survivors are split into background and foreground layers,
 * and the cells are fitted again, with the layer models as fallback. Cells flagged as foreground
 * skip the fits of their own and take the foreground model.
 */
#include "lowlight/fusion/registration/coarse_grid.h"

#include "base/bands.h"

namespace zeph {
namespace {

constexpr int kCells = kCoarseGrid * kCoarseGrid;
constexpr int kCellTasks = 3;

// Inlier thresholds, in pixels.
constexpr double kGlobalThreshold = 2;
constexpr double kLooseThreshold = 15;
constexpr double kPruneThreshold = 5;
constexpr double kCellThreshold = 3;

/// With this many inliers in every cell, the global model is enough.
constexpr size_t kCoveringInliers = 8;
constexpr size_t kMinPairsForCells = 50;

using CellPairs = std::array<RegPairs, kCells>;

void Append(RegPairs& to, const RegPairs& pairs) { to.insert(to.end(), pairs.begin(), pairs.end()); }

/// A homography from more pairs than it needs.
std::optional<RobustModel> FitCell(const RegPairs& pairs) {
  return pairs.size() > 4 ? Fit_HomographyRansac(pairs, kCellThreshold) : std::nullopt;
}

// Maps the reference point into the frame, with the ninth coefficient fixed at 1, and accepts a
// miss of less than one pixel. Where the denominator is zero the miss becomes infinite or NaN, the
// comparison fails, and the pair counts as unexplained.
bool Explains(const RegModel& h, const RegPair& pair) {
  const double x = pair.reference.x, y = pair.reference.y;
  const double w = static_cast<float>(1 / (h[6] * x + h[7] * y + 1));
  const RegPoint mapped{static_cast<float>((h[0] * x + h[1] * y + h[2]) * w),
                        static_cast<float>((h[3] * x + h[4] * y + h[5]) * w)};
  const RegPoint miss = mapped - pair.frame;
  return miss.x * miss.x + miss.y * miss.y < 1;
}

struct CoarseFit {
  CellPairs distribute(const RegPairs& pairs) const {
    CellPairs cells;
    for (const RegPair& pair : pairs) cells[cellOf(pair.reference)].push_back(pair);
    return cells;
  }

  /// Foreground cells are left alone: they keep all their pairs, and end with the foreground's model.
  template <typename Body>
  Result forBackgroundCells(const Body& body) const {
    // Cells run in parallel, so `body` may write only to the elements of its own cell.
    return RunBands(pool, kCellTasks, kCells, [&](RowRange range) {
      for (int cell = range.begin; cell < range.end; ++cell) {
        if (!isForeground[cell]) body(cell);
      }
    });
  }

  TaskPool* pool;
  GridCells cellOf;
  // A reference into the caller's flags, which must outlive this object.
  const std::array<bool, kCells>& isForeground;
};

Result Grid_PruneCells(const CoarseFit& fit, CellPairs& cells) {
  return fit.forBackgroundCells([&](int cell) {
    // An affine model is settled by three pairs, so seven or more leave some to vote on it. A
    // background cell with fewer, or without a fit, loses all its pairs.
    auto affine = cells[cell].size() > 6 ? Fit_AffineRansac(cells[cell], kPruneThreshold) : std::nullopt;
    cells[cell] = affine ? std::move(affine->inliers) : RegPairs{};
  });
}

/// A background cell without a homography of its own gets that of all the cells' inliers.
Result Grid_FitCellHomographies(const CoarseFit& fit, CellPairs cells, std::array<RegModel, kCells>& models) {
  std::array<std::optional<RegModel>, kCells> own;
  RETURN_IF_FAILED(fit.forBackgroundCells([&](int cell) {
    auto homography = FitCell(cells[cell]);
    if (homography) own[cell] = homography->model;
    cells[cell] = homography ? std::move(homography->inliers) : RegPairs{};
  }));
  RegPairs all;
  // Foreground cells contribute all their pairs here, since the step above passed them over.
  for (const RegPairs& cell : cells) Append(all, cell);
  const auto common = Fit_HomographyRansac(all, kCellThreshold);
  // Without a common model there is no fallback for the cells, so even those with a homography of
  // their own are given up.
  if (!common) return kGridUseGlobalModel;
  for (int cell = 0; cell < kCells; ++cell) {
    models[cell] = fit.isForeground[cell] ? RegModel{} : own[cell].value_or(common->model);
  }
  return POK;
}

struct LayerModels {
  RegModel background;
  RegModel foreground;
};

/// With a mask, `pairs` keeps only the inliers of the two models.
std::optional<LayerModels> FitLayers(ConstView<uint8_t> mask, int frameRows, RegPairs& pairs) {
  // With an empty mask every pair goes to `behind`, and the foreground model ends up equal to the
  // background one. The same happens when the pairs on the mask give no fit.
  RegPairs behind, ahead;
  for (const RegPair& pair : pairs) {
    (!mask.empty() && Reg_IsOnMask(mask, frameRows, pair.reference) ? ahead : behind).push_back(pair);
  }
  const auto background = Fit_HomographyRansac(behind, kCellThreshold);
  if (!background) return std::nullopt;
  const auto foreground = Fit_HomographyRansac(ahead, kCellThreshold);
  if (!mask.empty()) pairs = background->inliers;
  if (foreground) Append(pairs, foreground->inliers);
  return LayerModels{background->model, foreground ? foreground->model : background->model};
}

Result Grid_ChooseCellModels(const CoarseFit& fit, const CellPairs& cells, const LayerModels& layers,
                             std::array<RegModel, kCells>& models) {
  // Must come first: the loop then overwrites the background cells only, which leaves this model
  // in the foreground ones.
  models.fill(layers.foreground);
  return fit.forBackgroundCells([&](int cell) {
    const auto own = FitCell(cells[cell]);
    models[cell] = own && Fit_CheckModel(own->model) ? own->model : layers.background;
  });
}

}  // namespace

// A width of 1000 with divisor 2.9 gives cells of 344 pixels, and three of them span 1032. With
// divisor 3 they would be 333 wide and span only 999. The lower limit of 1 avoids a division by
// zero in tiny frames.
GridCells::GridCells(Size frame, int side, double divisor)
    : side_(side),
      perPixelX_(1.0f / static_cast<float>(std::max(static_cast<int>(frame.width / divisor), 1))),
      perPixelY_(1.0f / static_cast<float>(std::max(static_cast<int>(frame.height / divisor), 1))) {}

int GridCells::operator()(RegPoint point) const {
  const auto index = [&](float position) { return Clamp(SaturateCast<int>(position), 0, side_ - 1); };
  return index(point.y * perPixelY_) * side_ + index(point.x * perPixelX_);
}

Result Grid_FitCoarse(TaskPool* pool, ConstView<uint8_t> mask, const CellFlags& flags, Size frame, RegPairs& pairs,
                      CoarseModels& models) {
  if (pairs.size() < kMinFitPairs) return PERR_INVALID_ARG;
  const CoarseFit fit{pool, GridCells(frame, kCoarseGrid, 2.9), flags.coarse};
  const auto global = Fit_AffineRansac(pairs, kGlobalThreshold);
  if (!global) return kGridNoGlobalModel;
  // Stored before any return of kGridUseGlobalModel, as the caller relies on it then.
  models.global = global->model;
  CellPairs cells = fit.distribute(global->inliers);
  if (std::all_of(cells.begin(), cells.end(), [](const RegPairs& cell) { return cell.size() >= kCoveringInliers; })) {
    return kGridUseGlobalModel;
  }

  // A masked subject may move in any way; without one, pairs far from the common motion are mistakes.
  const RegPairs candidates =
      mask.empty() ? Fit_AffineRansac(pairs, kLooseThreshold).value_or(RobustModel{}).inliers : pairs;
  if (candidates.size() < kMinPairsForCells) return kGridUseGlobalModel;
  cells = fit.distribute(candidates);
  RETURN_IF_FAILED(Grid_PruneCells(fit, cells));
  RETURN_IF_FAILED(Grid_FitCellHomographies(fit, std::move(cells), models.cells));
  // Filters the full list, not `candidates`, so a pair that the loose fit rejected stays if some
  // cell's model explains it. It need not be the model of its own cell. From here on `pairs` is
  // changed, even if the layer fit then fails and the global model is used.
  std::erase_if(pairs, [&](const RegPair& pair) {
    return !fit.isForeground[fit.cellOf(pair.reference)] &&
           std::none_of(models.cells.begin(), models.cells.end(), [&](const RegModel& h) { return Explains(h, pair); });
  });

  const auto layers = FitLayers(mask, frame.height, pairs);
  if (!layers) return kGridUseGlobalModel;
  if (!mask.empty()) models.foreground = layers->foreground;
  // Distributes the pairs anew, because FitLayers may have replaced them, and overwrites the
  // models that served as the filter.
  return Grid_ChooseCellModels(fit, fit.distribute(pairs), *layers, models.cells);
}

}  // namespace zeph
