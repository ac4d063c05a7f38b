// Finds well-spread, strongly textured points in an 8-bit plane.
#pragma once

#include <cstdint>
#include <span>

#include "base/owners.h"

namespace zeph {

struct CornerParams {
  int32_t i32MaxCorners = 0;  ///< at least 1
  double dQualityLevel = 0;   ///< share of the strongest response that a corner must exceed; above 0
  double dMinDistance = 0;    ///< pixels between two corners; below 1 there is no such rule
  int32_t i32BlockSize = 0;   ///< side of the block over which gradients are summed, 1..45
  bool bUseHarris = false;    ///< else the smaller eigenvalue
  double dHarrisK = 0;
};

struct CornerPoint {
  float fX = 0;
  float fY = 0;
  float fResponse = 0;
};

/// Replaces `corners` with at most i32MaxCorners local maxima of the response, strongest first. With a mask of the
/// plane's size, only its nonzero pixels count. PERR_INVALID_ARG for bad parameters, or PERR_NO_MEMORY.
Result RectRefine_DetectCorners(MemMgr* memory, ConstView<uint8_t> plane, const CornerParams& params,
                                Vector<CornerPoint>& corners, ConstView<uint8_t> mask = {});

/// Bytes of work memory to set aside for RectRefine_DetectCorners.
int64_t RectRefine_GetCornerWorkSize(Size size, const CornerParams& params);

/// The response of every pixel, truncated to an integer. The plane is at least 3 x 3 and the parameters are valid.
Result RectRefine_CornerResponse(MemMgr* memory, ConstView<uint8_t> plane, const CornerParams& params,
                                 View<int32_t> response);

struct CornerCandidate {
  int32_t response;
  Point position;
};

/// Sorts by descending response. The order of equals decides which of two close corners survives, so it must not
/// depend on the standard library at hand.
void RectRefine_SortByResponse(std::span<CornerCandidate> candidates);

}  // namespace zeph
