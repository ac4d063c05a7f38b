/*
 * Fits motion to one frame's point pairs in one of two ways, chosen by frame size. A large frame
 * passes through a chain of grids, each refinement starting from the cells before it, and ends in
 * motion.cells; any other gets a single robust fit in motion.global. Both return their errors
 * before writing to the motion, so the record then stays as it was.
 */
#include "lowlight/fusion/registration/model_fit.h"

namespace zeph {
namespace {

Result RegModelFit_FitGlobal(const RegModelFit& fit, const RegPairs& pairs, FusionHomography& global) {
  if (pairs.size() < kMinFitPairs) return PERR_INVALID_ARG;
  const auto found = fit.kind == RegModelKind::kAffine ? Fit_AffineRansac(pairs, fit.globalThreshold)
                                                       : Fit_HomographyRansac(pairs, fit.globalThreshold);
  if (!found) return PERR_BAD_STATE;
  global = RegModel_ToFloat(found->model);
  return POK;
}

Result RegModelFit_FitGrid(const RegModelFit& fit, TaskPool* pool, RegPairs& pairs, FusionMotion& motion) {
  CoarseModels coarse;
  const Result result = Grid_FitCoarse(pool, fit.mask, fit.flags, fit.frame, pairs, coarse);
  // This outcome still yields a model, so it is handled before the error check: that model, or the
  // identity if Fit_CheckModel rejects it, fills every cell.
  if (result == kGridUseGlobalModel) {
    motion.cells.fill(Fit_CheckModel(coarse.global) ? RegModel_ToFloat(coarse.global) : kFusionIdentity);
    return POK;
  }
  RETURN_IF_FAILED(result);
  if (coarse.foreground) motion.foreground = RegModel_ToFloat(*coarse.foreground);

  const auto medium = Grid_RefineCells(fit.kind, coarse.cells, kMediumGrid, fit.flags.medium, pairs, fit.frame);
  const auto fine = Grid_RefineCells(fit.kind, medium, kFusionGrid, fit.flags.fine, pairs, fit.frame);
  Grid_SmoothCells(fine, kFusionGrid, motion.cells);
  if (const auto weights = Grid_CoverageWeights(pairs, fit.frame)) {
    Grid_AlignCellCorners(*weights, fit.frame, motion.cells);
  }
  return POK;
}

}  // namespace

Result RegModelFit_Fit(const RegModelFit& fit, TaskPool* pool, RegPairs pairs, FusionMotion& motion) {
  return Fusion_IsLargeFrame(fit.frame) ? RegModelFit_FitGrid(fit, pool, pairs, motion)
                                        : RegModelFit_FitGlobal(fit, pairs, motion.global);
}

}  // namespace zeph
