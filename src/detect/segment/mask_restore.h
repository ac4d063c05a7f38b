// From the nets' upright masks to one mask of the working image, in which 255 is the person. `faceCode` is that of the
// largest face in the processing orientation. The steps fail with PERR_NO_MEMORY.
#pragma once

#include <span>

#include "detect/segment/net_inputs.h"

namespace zeph {

/// Turns counter-clockwise into `dst`, which has the turned size. Another angle than a right one does nothing.
void RotateMaskPlane(ConstView<uint8_t> src, View<uint8_t> dst, int angle);

/// Turns the net's mask into `turnedMask` and stretches that over `crop` of `fullMask`, whose rest becomes 0. The
/// job's images are released.
Result RestoreSegMask(TaskPool* pool, PortraitSegJob& job, int32_t faceCode, const Rect& crop, ImageMat& turnedMask,
                      View<uint8_t> fullMask);

/// Makes each hand's mask cover exactly its crop, and releases the inputs.
Result MergeHandSegMasks(TaskPool* pool, HandSegJobs& jobs, int32_t faceCode, std::span<const Rect> crops);

/// Around each hand that belongs to the person, the hand's mask replaces what the portrait net made of it.
Result RefineSegMaskRegions(View<uint8_t> fullMask, std::span<const ImageMat> handMasks, std::span<const Rect> crops);

/// Fits the mask's edges to those of the picture, in place. PERR_INVALID_ARG unless `color` is BGR24 and `mask` GRAY,
/// of one size.
Result RefineSegMaskEdges(TaskPool* pool, const PlaneImage& color, const PlaneImage& mask, const HandList& hands);

/// Takes the mask and its rectangle from the processing orientation, in which the picture has the size `image`, back
/// to the caller's. `src` is released.
Result RotateMaskAndRectBack(ImageMat& dst, ImageMat& src, Rect& rect, int degree, Size image);

}  // namespace zeph
