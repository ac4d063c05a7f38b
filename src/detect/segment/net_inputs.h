// What the segmentation nets see: a crop around the people and one around each hand, in colour, at the net's size and
// turned so that the largest face is upright. The engine holds at least one face, and its boxes are not turned yet.
#pragma once

#include <array>

#include "detect/segment/detections.h"
#include "detect/segment/seg_net.h"

namespace zeph {

/// The main image at half its size, where luma and chroma have one size.
struct HalfSizeFrame {
  ConstView<uint8_t> luma;
  ConstView<Pixel2> chroma;
  uint32_t format = PIXEL_NV21;
};

/// The net of one run: the engine's, or one that is made for this run alone.
struct SegNetLease {
  SegNetCtx* net = nullptr;
  Owned<SegNetCtx> temporary;
};

struct PortraitSegJob {
  SegNetLease lease;
  ImageMat input;
  ImageMat mask;
};

struct HandSegJobs {
  SegNetLease lease;
  int count = 0;
  std::array<ImageMat, kMaxHandCrops> inputs;
  std::array<ImageMat, kMaxHandCrops> masks;
};

/// The bodies that have a face, with a margin and with the hands near them; all of the image when there are more faces
/// than bodies.
Rect PortraitSeg_ChooseCrop(const DetectionLists& detections, Size image);

/// Sets rcPortraitMask, fills the input and sizes the mask. Fails with the codes of SegNet_Create and
/// CropResizeYUVPlanes.
Result PreparePortraitSegInput(EngineContext& engine, TaskPool* pool, const HalfSizeFrame& frame, PortraitSegJob& job);

/// The same for the hands and arcHandSegRect. A hand whose crop is empty leaves the engine's list.
Result PrepareHandSegInputs(EngineContext& engine, TaskPool* pool, const HalfSizeFrame& frame, HandSegJobs& jobs);

/// PERR_INVALID_ARG for a crop that is empty or leaves the frame; PERR_NO_MEMORY.
Result CropResizeYUVPlanes(TaskPool* pool, const HalfSizeFrame& frame, const Rect& crop, View<uint8_t> luma,
                           View<Pixel2> chroma);

}  // namespace zeph
