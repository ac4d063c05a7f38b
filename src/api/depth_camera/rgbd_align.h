// The alignment engine with its working buffer, its logging and the interface's own checks. Its codes pass through.
#pragma once

#include "calib/align/alignment.h"

namespace zeph {

struct RgbdAlignRecord {
  Buffer<uint8_t> workingBuffer;
  Owned<MemMgr> workingMemory;  ///< over workingBuffer; the engine takes all its memory from it
  Owned<VsdaHandle> engine;
  VsdaCalibration calibration{};
};

/// The part of a camera's calibrated frame that an image shows, and that image's size.
struct RgbdCrop {
  Size crop;
  Size image;
};

/// PERR_INVALID_ARG, with `adapted` unwritten, when a width is 0.
Result Base_VLM_RGBDA_RecalCalibration(const VsdaCalibration& calibration, const RgbdCrop& depth, const RgbdCrop& color,
                                       VsdaCalibration& adapted);

/// `record` is empty after a failure.
Result Base_VLM_RGBDA_Init(Owned<RgbdAlignRecord>& record, Size working, const VsdaCalibration& calibration,
                           VsdaValidRegion& region);
void Base_VLM_RGBDA_UnInit(Owned<RgbdAlignRecord>& record);

/// PERR_INVALID_ARG for an image without pixels, PERR_UNSUPPORTED for one that is not GRAY16.
Result Base_VLM_RGBDA_Alignment(RgbdAlignRecord& record, const PlaneImage& depth, const PlaneImage& alignedDepth);
Result Base_VLM_RGBDA_IRDepthAlignment(RgbdAlignRecord& record, const PlaneImage& depth, const PlaneImage& ir,
                                       const PlaneImage& alignedDepth, const PlaneImage& alignedIr);

inline VsdaPlane16 RgbdAlign_Samples(const PlaneImage& image) {
  return {reinterpret_cast<uint16_t*>(image.pPlane[0]), image.i32Width, image.i32Height, image.i32Pitch[0]};
}

}  // namespace zeph
