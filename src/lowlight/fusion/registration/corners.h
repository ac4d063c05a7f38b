// Corners and the operations on their lists. Lists throw std::bad_alloc.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"
#include "lowlight/fusion/mat.h"

namespace zeph {

struct KeyPoint {
  int x = 0;
  int y = 0;
  float response = 0;

  bool operator==(const KeyPoint&) const = default;
};

using KeyPoints = FusionVec<KeyPoint>;

/// FAST corners (9 of 16) whose score is above those of their eight neighbours, in row order. PERR_NO_MEMORY.
Result Kp_Fast(TaskPool* pool, ConstView<uint8_t> image, uint8_t threshold, KeyPoints& corners);

/// Keeps the points from `border` to the side less `border`, both included.
void Kp_FilterBorder(KeyPoints& points, Size image, int border);

/// Strongest first; equals keep their order.
void Kp_SortByResponse(KeyPoints& points);

/// Leaves a list of at most `count` points as it is.
void Kp_KeepStrongest(KeyPoints& points, int count);

/// Drops each point that has a stronger one, or an earlier equal one, in the window around it. Leaves row order.
void Kp_SuppressNeighbours(KeyPoints& points, int window);

/// Replaces the responses by the Harris measure of 7 x 7 pixels. The points lie 4 pixels or more inside the image.
void Kp_HarrisResponse(ConstView<uint8_t> image, KeyPoints& points);

/// The Sobel gradient of an inner pixel.
Point Kp_Gradient(ConstView<uint8_t> image, int x, int y);

}  // namespace zeph
