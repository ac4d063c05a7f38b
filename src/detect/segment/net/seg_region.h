// The image operations of the two-stage segmentation. Images are not empty, crops lie inside them, and the only failure
// is PERR_NO_MEMORY.
#pragma once

#include "detect/segment/net/area_resize.h"
#include "detect/segment/net/net_pass.h"

namespace zeph {

/// Bilinear.
Result SegRegion_ResizePlane(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst);

inline Result SegRegion_CropResizePlane(MemMgr* memory, ConstView<uint8_t> src, const Rect& crop, View<uint8_t> dst) {
  return SegRegion_ResizePlane(memory, src.crop(crop), dst);
}

inline Result SegRegion_ResizeColor(MemMgr* memory, ConstView<Pixel3> src, View<Pixel3> dst) {
  return SegResize_Area(memory, src.as<uint8_t>(), dst.as<uint8_t>(), 3);
}

inline Result SegRegion_CropResizeColor(MemMgr* memory, ConstView<Pixel3> src, const Rect& crop, View<Pixel3> dst) {
  return SegRegion_ResizeColor(memory, src.crop(crop), dst);
}

/// Across the planes, in place.
void SegRegion_Softmax(const SegPlanes& planes);

/// Clears the 8-connected components of pixels from 11 up that cover less than 2 % of the plane and do not touch its
/// edge.
Result SegRegion_LabelComponents(MemMgr* memory, View<uint8_t> plane);

}  // namespace zeph
