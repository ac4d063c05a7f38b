/*
 * Wraps pixel memory as the views that the merge works on, either from an existing image or from a
 * MergeStore's single buffer.
 */
#include "lowlight/fusion/merge/image.h"

#include "base/numeric.h"
#include "lowlight/common/images.h"

namespace zeph {

MergeImage MergeImage_From(const PlaneImage& image) {
  return {{PlaneImage_Plane(image, 0), PlaneImage_Plane(image, 1), PlaneImage_Plane(image, 2)},
          PixelFormat_IsSemiPlanar420(image.u32Format)};
}

void MergeImage_Copy(const MergeImage& src, const MergeImage& dst, int firstPlane) {
  for (int plane = firstPlane; plane < src.planeCount(); ++plane) View_Copy(src.planes[plane], dst.planes[plane]);
}

Result MergeStore::allocate(MemMgr* memory, Size largest, bool interleaved) {
  format_ = interleaved ? PIXEL_NV21 : PIXEL_I420;
  // 4:2:0 takes 1.5 bytes per pixel: 100 x 60 needs 104 * 60 / 2 * 3 = 9360.
  return bytes_.allocate(AlignUp<size_t>(largest.width, 8) * largest.height / 2 * 3, memory);
}

MergeImage MergeStore::image(Size size) const {
  PlaneImage wrapped{};
  // Images of different sizes overlap in the same bytes.
  LowLight_WrapImage(bytes_.data(), size.width, size.height, format_, wrapped);
  return MergeImage_From(wrapped);
}

}  // namespace zeph
