// The Proposal layer: the region proposals of a two-stage detector.
#pragma once

#include "nn/cpu/feature_map.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_ERR_PROPOSAL_BUFFER = 883,  ///< missing data, or no memory
  QVRT_ERR_PROPOSAL_SHAPE = 884,
};

struct QvrtProposalLayer {
  int32_t iFeatStride = 0;  ///< pixels per feature-map cell
  int32_t iBaseSize = 0;    ///< side of the anchor of ratio and scale 1, in pixels
  int32_t iPreNmsTopN = 0;  ///< below 1: no limit
  int32_t iPostNmsTopN = 0;
  int32_t iMinSize = 0;  ///< in pixels, before the image's scale
  float fNmsThreshold = 0;
  QvrtVect stRatiosVec;
  QvrtVect stScalesVec;
};

/// With A = ratios x scales anchors, `scores` has 2A channels (background first) and `deltas` 4A; `imageInfo` holds
/// height, width and scale. `output` comes with its planned shape, which must have room for iPostNmsTopN boxes, and
/// leaves as 1 x N x 4 for the N boxes found, best first: pass a fresh copy of the descriptor on every run.
QvrtStatus qvProposal_c(const QvrtImg& scores, const QvrtImg& deltas, const QvrtImg& imageInfo,
                        const QvrtProposalLayer& layer, QvrtImg& output);

}  // namespace zeph
