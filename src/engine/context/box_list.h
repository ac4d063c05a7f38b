// The faces, hands and bodies that steer a disparity run.
#pragma once

#include <cstdint>
#include <span>

#include "base/geometry.h"

namespace zeph {

/// Borrowed rectangles with one value each. An empty list may have null pointers.
template <typename Value>
struct BoxList {
  const Rect* rects = nullptr;
  const Value* values = nullptr;
  int32_t count = 0;

  bool empty() const { return count <= 0; }
  std::span<const Rect> boxes() const { return {rects, empty() ? 0 : static_cast<size_t>(count)}; }
};

using FaceBoxList = BoxList<int32_t>;  ///< with orientation codes
using HandList = BoxList<int32_t>;     ///< with the detector's values
using BodyList = BoxList<float>;       ///< with scores

/// What a disparity driver is told about a capture. Rectangles are in main-image pixels.
struct DisparityParam {
  int32_t lImgDegre = 0;  ///< the baseline's direction
  float fFov = 0;         ///< degrees across the longer side
  FaceBoxList faceParam;
  HandList handParam;
  BodyList bodyParam;
};

}  // namespace zeph
