// The search over the image pyramid, from the largest faces down.
#pragma once

#include "detect/face/classify.h"
#include "detect/face/face_list.h"

namespace zeph {

/// A level with a side under 25 pixels gets this much grey around it, so that a face may cross the image's edge.
inline constexpr int kFaceLevelPadding = 10;

struct VFD_Cascades {
  std::array<VFD_CascadeA, kFaceViews> verification;
  std::array<VFD_CascadeB, kFaceViews> scan;
};

/// Fills `list` with the faces of its image. With more than one rotation to try, the first that shows a face is kept
/// from then on. `level` is scratch with room for the image and its padding. Throws std::bad_alloc.
void VFD_ScanPyramid(const VFD_Cascades& cascades, RowRange rotations, VFD_Level& level, VFD_FaceList& list);

}  // namespace zeph
