// The faces, hands and bodies of a capture in the engine's own coordinates. Turns are clockwise.
#pragma once

#include <array>

#include "engine/context/box_list.h"
#include "engine/context/engine_context.h"

namespace zeph {

/// Views of the engine's arrays.
struct DetectionLists {
  FaceBoxList faces;
  HandList hands;
  BodyList bodies;
};

DetectionLists Detections_Of(const EngineContext& engine);

/// Scales the boxes from the main image to the disparity size. Faces and hands are sorted, largest first; face codes
/// are folded onto 1 to 4; hands that lie on a face are dropped, and at most kMaxHandCrops stay.
void LoadFaceBodyInfo(EngineContext& engine, Size mainImage, const DisparityParam& param, float scale);

/// Turns the boxes, the face codes and the nets' crops along with the working images.
void RotateFaceBodyRects(EngineContext& engine, int degree);

inline constexpr int kNoFace = -1;

/// For each body, the last of the faces that it covers best and by more than four fifths.
std::array<int, kMaxBodies> Detections_LinkBodiesToFaces(const FaceBoxList& faces, const BodyList& bodies);

/// The common area as a share of the smaller box; 0 without one.
float Detection_Overlap(const Rect& a, const Rect& b);

/// Where a box goes when its image is turned. A degree other than 90, 180 and 270 changes nothing.
Rect Detection_TurnRect(const Rect& rect, Size image, int degree);

/// The same for a face code. Codes outside 1 to 4 stay.
int32_t Detection_TurnFaceCode(int32_t code, int degree);

/// The turn that makes a face of this code upright; 0 outside 1 to 4.
int Detection_UprightingAngle(int32_t code);

}  // namespace zeph
