// Tells true pairs from false tracks by a robust estimate of the fundamental matrix F, with aux^T * F * main = 0.
#pragma once

#include <optional>
#include <span>

#include "base/owners.h"
#include "base/point_pair.h"
#include "base/task_pool.h"
#include "calib/online/float_mat.h"

namespace zeph {

using FundamentalSample = std::array<int, 8>;

/// The F of rank 2 through eight of the pairs; nothing when a decomposition does not converge.
std::optional<FloatMat> Fundamental_EightPoint(std::span<const PointPair> pairs, const FundamentalSample& sample);

struct FundamentalFit {
  FloatMat matrix{};
  Vector<int> inliers;  ///< ascending; empty when no model was found
};

/// The earliest of `iterations` samples that brings the most aux points closer than `threshold` to their epipolar
/// lines. It needs nine pairs, and gives the same fit on every run and with any pool. Throws std::bad_alloc.
FundamentalFit Fundamental_Ransac(TaskPool* pool, std::span<const PointPair> pairs, int iterations, float threshold);

/// Keeps, in order, the pairs that are at most sqrt(2) * maxDisparity apart and within 1.5 pixels of the best F.
/// PERR_BAD_STATE, with `pairs` unchanged, when fewer than nine are close enough or none fits. Throws std::bad_alloc.
Result RectRefine_RobustInliers(TaskPool* pool, Vector<PointPair>& pairs, int maxDisparity, Size image);

}  // namespace zeph
