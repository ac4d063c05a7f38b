// Turns a region of a camera image into the hand net's input. The net's weights depend on these very roundings.
#pragma once

#include "base/owners.h"

namespace zeph {

struct HandRoi {
  Rect rect;     ///< it begins at even coordinates, and has at least two pixels each way
  float sx = 1;  ///< the part of the input's width and height that the region fills
  float sy = 1;
};

/// Scales a region of an NV21, NV12 or I420 image into the top left of the square `color`; the rest is black.
void VHD_ScaleROI(const PlaneImage& image, const HandRoi& roi, View<Pixel3> color);

/// Three planes of 0..1, turned clockwise by 0, 90, 180 or 270 degrees.
void VHD_BuildNetInput(ConstView<Pixel3> color, int angle, std::span<float> input);

}  // namespace zeph
