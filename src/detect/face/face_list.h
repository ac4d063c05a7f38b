// The faces of one detection, and how clusters become faces. Throws std::bad_alloc.
#pragma once

#include "detect/face/candidates.h"
#include "detect/face/cascades.h"
#include "detect/face/models.h"

namespace zeph {

struct VFD_Face {
  int width() const { return rect.right - rect.left + 1; }

  Rect rect{};  ///< inclusive, in the working image
  int code = 0;
  bool verified = false;
  bool dropped = false;  ///< it failed verification, but keeps its place until the scan ends
};

enum class VFD_SelectionOrder { kByConfidence = 0, kFromCentre = 1, kBySize = 2 };

struct VFD_FaceList {
  bool full() const { return std::ssize(faces) >= maxFaces; }

  ConstView<uint8_t> grey;  ///< the working image
  View<uint8_t> skin;       ///< of half its size; cleared under each sure face
  int maxFaces = 0;
  VFD_SelectionOrder order = VFD_SelectionOrder::kByConfidence;
  Vector<VFD_Face> faces;
};

/// Lets the clusters of one rotation correct the known faces, and adds the best of the others.
void VFD_UpdateFaceList(VFD_FaceList& list, int rotation, VFD_Seq clusters);

/// Keeps an unverified face only if two similar windows around it pass the cascade of its view.
void VFD_VerifyNewFaces(VFD_FaceList& list, int rotation, std::span<const VFD_CascadeA, kFaceViews> cascades);

/// Removes the dropped faces, and fills free places with strong single windows that lie in no face.
void VFD_FinishFaceList(VFD_FaceList& list, int rotation, VFD_Seq leftovers);

}  // namespace zeph
