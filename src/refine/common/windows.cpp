#include "refine/common/windows.h"

#include "engine/context/face_rect.h"
#include "refine/common/map_tools.h"

namespace zeph {
namespace {

constexpr int kFaceBorder = 4;
constexpr FaceMargins kHandMargins{0.2f, 0.2f, 0.2f, 0.2f};

/// In shares of a side of the map.
struct CentralSpan {
  double start;
  double length;
};

struct WindowShape {
  FaceMargins aroundFace;
  CentralSpan longerSide;
  CentralSpan shorterSide;
};

constexpr WindowShape kUsual{{0.65f, 0.65f, 1.05f, 0.0f}, {0.25, 0.5}, {0.2, 0.6}};
constexpr WindowShape kWide{{1.0f, 1.0f, 1.35f, 0.0f}, {0.2, 0.6}, {0.15, 0.7}};

Rect CentralWindow(Size map, const WindowShape& shape) {
  const bool landscape = map.width > map.height;
  const CentralSpan across = landscape ? shape.longerSide : shape.shorterSide;
  const CentralSpan down = landscape ? shape.shorterSide : shape.longerSide;
  const int left = DispRefine_Round(across.start * map.width), top = DispRefine_Round(down.start * map.height);
  return Rect_Clip(
      {left, top, left + DispRefine_Round(across.length * map.width), top + DispRefine_Round(down.length * map.height)},
      map);
}

Rect AroundFace(Size map, const FaceBoxList& faces, const WindowShape& shape) {
  return Rect_Clip(ExpandFaceRect(faces.rects[0], faces.values[0], shape.aroundFace, kFaceBorder, map).bordered, map);
}

bool RunsAlongShorterSide(int32_t orientation, Size map) {
  if (orientation == 1 || orientation == 4) return map.height < map.width;
  return (orientation == 2 || orientation == 3) && map.width < map.height;
}

Rect SubjectWindow(Size map, const FaceBoxList& faces, const WindowShape& shape) {
  if (faces.count > 1) return {};
  if (faces.count == 1 && RunsAlongShorterSide(faces.values[0], map)) return AroundFace(map, faces, shape);
  return CentralWindow(map, shape);
}

}  // namespace

Rect DispRefine_FaceWindow(Size map, const FaceBoxList& faces) { return SubjectWindow(map, faces, kUsual); }

Rect DispRefine_FaceWindowWide(Size map, const FaceBoxList& faces) { return SubjectWindow(map, faces, kWide); }

Rect DispRefine_DepthCamWindow(Size map, const FaceBoxList& faces) {
  if (faces.count > 1) return {};
  if (faces.count == 1) return AroundFace(map, faces, kUsual);
  const Rect central = CentralWindow(map, kUsual);
  return {central.left, central.top, map.width - central.left, map.height - central.top};
}

Rect DispRefine_HandWindow(Size map, const Rect& hand, int border) {
  return Rect_Clip(ExpandFaceRect(hand, 1, kHandMargins, border, map).bordered, map);
}

}  // namespace zeph
