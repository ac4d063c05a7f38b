// The tests that a face must pass before the person around it counts as the subject. A level below `threshold` is in
// focus. Without memory each test gives a stated answer, so that the render goes on.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// Depth-of-field amounts up to this count as the mode being off.
inline constexpr double kNegligibleDofAmount = 0.0001;

/// Whether enough of the middle of the face, which must lie inside the map, is at or below the in-focus level.
bool Vozirev_IsFaceInFocus(ConstView<uint8_t> levels, const Rect& face, int inFocusLevel, float dofAmount);

/// Both are clipped to the map.
struct FaceBodyRects {
  Rect body;    ///< the head and the shoulders
  Rect margin;  ///< 12 pixels more on every side
};

FaceBodyRects Vozirev_FaceBodyRects(const Rect& face, int32_t orientation, Size map);

/// Whether at most one large region is in focus, and it does not fill the view. Without memory, yes.
bool Vozirev_IsSingleSubject(TaskPool* pool, ConstView<uint8_t> levels, int threshold);

/// Whether fewer than four large, thin parts stick out of what is in focus. Without memory, no.
bool Vozirev_HasFewThinParts(TaskPool* pool, ConstView<uint8_t> levels, int threshold);

/// Where a portrait mask and the levels tell different stories, over an area that matters.
struct SegAgreement {
  bool focusOutsideMask = false;
  bool maskOutOfFocus = false;

  bool agrees() const { return !focusOutsideMask && !maskOutOfFocus; }
};

/// The planes have one size. Without memory no difference is found.
SegAgreement Vozirev_CheckSegAgreement(TaskPool* pool, ConstView<uint8_t> portrait, ConstView<uint8_t> levels,
                                       int threshold);

/// The number of 8-connected regions of 255 with more than `minArea` pixels; all end as 128. Without memory, 0.
int Vozirev_CountLargeRegions(View<uint8_t> mask, int minArea);

}  // namespace zeph
