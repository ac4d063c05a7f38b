// Windows that passed a scan cascade, and their clusters. Throws std::bad_alloc.
#pragma once

#include "base/owners.h"

namespace zeph {

/// 16 times the rotation, plus the view; a cluster with a frontal window has view -1.
constexpr int VFD_ViewCode(int rotation, int view) { return 16 * rotation + view; }

/// A square of the working image.
struct VFD_Candidate {
  Point centre() const { return {x + (side >> 1), y + (side >> 1)}; }
  Rect rect() const { return {x, y, x + side, y + side}; }

  int confidence = 0;
  int code = 0;
  int x = 0;
  int y = 0;
  int side = 0;
  int neighbours = 1;  ///< the windows that it stands for
};

using VFD_Seq = Vector<VFD_Candidate>;

/// Near in place and size.
bool VFD_SimilarRects(const VFD_Candidate& a, const VFD_Candidate& b);

/// Moves each class of two or more similar candidates of this rotation to `results`, as their mean.
void VFD_GroupCandidates(VFD_Seq& candidates, int rotation, VFD_Seq& results);

/// The best of each group of candidates that cover over 3 / `coverDivisor` of one another, unless it lies within a far
/// larger one.
VFD_Seq VFD_ChooseRepresentatives(const VFD_Seq& candidates, int rotation, int coverDivisor);

}  // namespace zeph
