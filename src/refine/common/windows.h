// Where the steps look for the subject: around the only face, or else in the middle of the picture.
#pragma once

#include "engine/context/box_list.h"

namespace zeph {

// The windows lie within the map. They are all zero for several faces, and for a face outside the map.

/// The face counts only when its axis runs along the shorter side of the map.
Rect DispRefine_FaceWindow(Size map, const FaceBoxList& faces);
Rect DispRefine_FaceWindowWide(Size map, const FaceBoxList& faces);

/// The face counts whichever way it is turned.
Rect DispRefine_DepthCamWindow(Size map, const FaceBoxList& faces);

/// A hand's box with a fifth of its size and `border` pixels more on every side, without the map's last row and column.
Rect DispRefine_HandWindow(Size map, const Rect& hand, int border);

}  // namespace zeph
