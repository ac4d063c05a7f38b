// Samples a camera frame at composed positions: luma bilinearly with weights of 10 bits, chroma as the mean of 2 x 2
// pairs, V first. The luma destination has the size of the composition's grid.
#pragma once

#include "base/task_pool.h"
#include "calib/resample/compose.h"

namespace zeph {

/// Given `spans`, one for each row, only the pixels within them are written.
void Rectify_RemapY(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma, View<uint8_t> dstLuma,
                    RowRangeList spans = {});

/// The same, and a chroma pair for every pixel.
void Rectify_RemapYUVFull(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma,
                          const FrameChroma& chroma, View<uint8_t> dstLuma, View<Pixel2> dstChroma,
                          RowRangeList spans = {});

/// For a grid of even size: a chroma pair for every 2 x 2 pixels, from the position of their top left one.
void Rectify_RemapYUV420(TaskPool* pool, const MapComposition& composition, const FrameLuma& luma,
                         const FrameChroma& chroma, View<uint8_t> dstLuma, View<Pixel2> dstChroma);

}  // namespace zeph
