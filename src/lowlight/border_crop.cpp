/*
 * Picks a crop of the image's own shape from the valid area and stretches it back over the whole
 * image, in place. Chroma is cropped and enlarged into planes of its own, luma goes through the
 * caller's scratch plane, and the new chroma is merged back last.
 */
#include "lowlight/border_crop.h"

#include "base/plane_image.h"
#include "lowlight/common/channels.h"
#include "lowlight/common/plane_copy.h"
#include "lowlight/common/resize_plane.h"

namespace zeph {
namespace {

// Shrinks one side of the room to the image's shape. For a 4000x3000 image and a 3900x2950 room,
// the full height would need a width of 3933, so the width stays 3900 and the height becomes 2925.
// The room itself is returned only when the shapes match exactly.
Size FitShape(Size image, Size room) {
  const int64_t width = int64_t{room.height} * image.width / image.height;
  const int64_t height = int64_t{room.width} * image.height / image.width;
  if (width >= room.width && height < room.height) return {room.width, static_cast<int>(height)};
  if (width < room.width && height >= room.height) return {static_cast<int>(width), room.height};
  return room;
}

/// Where the crop starts along one side, given the invalid margins and by how much the crop is shorter than the side.
int CropStart(int before, int after, int slack) {
  const int start = after <= before ? before : slack - after + before;
  const int spare = after <= before ? slack + after - 2 * before : start - after;
  // The clamp to 0..slack keeps the crop inside the image, and the even start lets chroma begin at
  // exactly half of it.
  return Clamp(start + std::max(spare, 0) / 2, 0, slack) & ~1;
}

}  // namespace

Rect LowLight_ChooseCrop(Size image, const Rect& valid) {
  const Rect room = Rect_Clip(valid, image);
  if (Rect_IsEmpty(room)) return {};
  const Size fit = FitShape(image, {Rect_Width(room), Rect_Height(room)});
  // A side below 4 becomes 0, which makes the rectangle empty and LowLight_CropBorder leave the
  // image alone.
  const int width = fit.width & ~3, height = fit.height & ~3;
  const int left = CropStart(room.left, image.width - room.right, image.width - width);
  const int top = CropStart(room.top, image.height - room.bottom, image.height - height);
  return {left, top, left + width, top + height};
}

Result LowLight_CropBorder(MemMgr* memory, TaskPool* pool, const PlaneImage& image, const Rect& valid,
                           View<uint8_t> scratch) {
  const Size size = PlaneImage_Size(image);
  const Rect crop = LowLight_ChooseCrop(size, valid);
  if (!PixelFormat_IsSemiPlanar420(image.u32Format) || valid == Rect{0, 0, size.width, size.height} ||
      Rect_IsEmpty(crop))
    return POK;

  const View<Pixel2> pairs = PlaneImage_Plane(image, 1).as<Pixel2>();
  const View<Pixel2> croppedPairs = pairs.crop({crop.left / 2, crop.top / 2, crop.right / 2, crop.bottom / 2});
  // All allocations and the chroma resizing come before the first write to the image, so a failure
  // among them leaves it unchanged.
  std::array<Plane<uint8_t>, 2> cropped, enlarged;
  for (Plane<uint8_t>& plane : cropped) RETURN_IF_FAILED(plane.allocate(croppedPairs.size(), memory));
  for (Plane<uint8_t>& plane : enlarged) RETURN_IF_FAILED(plane.allocate(pairs.size(), memory));
  LowLight_SplitPairs(croppedPairs, cropped[0], cropped[1]);
  for (const int channel : {0, 1}) RETURN_IF_FAILED(LowLight_ResizePlane(pool, cropped[channel], enlarged[channel]));

  const View<uint8_t> luma = PlaneImage_Plane(image, 0);
  // The resize writes over the plane that holds its source, so it must read from a copy.
  LowLight_CopyPlane(pool, luma.crop(crop), scratch.crop(crop));
  RETURN_IF_FAILED(LowLight_ResizePlane(pool, scratch.crop(crop), luma));
  LowLight_MergePairs(enlarged[0], enlarged[1], pairs);
  return POK;
}

}  // namespace zeph
