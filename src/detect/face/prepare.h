// The images that the face search reads. Samples are bilinear, and `scale` is the source's size over the result's.
#pragma once

#include "base/view.h"

namespace zeph {

bool VFD_ReadsFormat(uint32_t format);

/// Reduces the top left `size` of an image to `grey`, and marks in `skin`, of half that size, the colours that skin
/// has.
void VFD_PrepareImage(const PlaneImage& image, Size size, float scale, View<uint8_t> grey, View<uint8_t> skin);

void VFD_PrepareLevel(ConstView<uint8_t> grey, double scale, View<uint8_t> level);

/// The surroundings of `centre`; 0 beyond the image. `scale` is times 1024.
void VFD_CropResize(ConstView<uint8_t> grey, Point centre, int scale, View<uint8_t> crop);

}  // namespace zeph
