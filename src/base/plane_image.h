// The plane layouts of the pixel formats, and PlaneImage descriptors as views.
#pragma once

#include <array>

#include "base/view.h"
#include "zephlens.h"

namespace zeph {

/// A row of the plane has (width >> xShift) * bytes bytes, and the plane has height >> yShift rows.
struct PlaneLayout {
  int bytes = 0;
  int xShift = 0;
  int yShift = 0;

  int64_t rowBytes(int width) const { return int64_t{width >> xShift} * bytes; }
  int rows(int height) const { return height >> yShift; }
};

struct FormatLayout {
  int planeCount = 0;  ///< 0 for unknown formats and for packed raw ones
  std::array<PlaneLayout, 3> planes;
};

FormatLayout PixelFormat_GetLayout(uint32_t format);

/// NV21 or NV12.
constexpr bool PixelFormat_IsSemiPlanar420(uint32_t format) { return format == PIXEL_NV21 || format == PIXEL_NV12; }

inline Size PlaneImage_Size(const PlaneImage& image) { return {image.i32Width, image.i32Height}; }

/// Whether the format has a layout, the size is positive, and each plane is present with a pitch that covers its row.
bool PlaneImage_IsValid(const PlaneImage& image);

/// The descriptor with each pitch of 0 replaced by that of packed rows.
PlaneImage PlaneImage_WithPitches(PlaneImage image);

/// One plane as rows of bytes; `as<Pixel2>()` and its kin give whole pixels. Empty when the format has no such plane.
View<uint8_t> PlaneImage_Plane(const PlaneImage& image, int plane);

/// Copies every plane, each side at its own pitch. The images are of one format and size.
void PlaneImage_CopyPlanes(const PlaneImage& src, const PlaneImage& dst);

}  // namespace zeph
