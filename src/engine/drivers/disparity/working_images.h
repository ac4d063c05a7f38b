// The RSR stage: the camera frames are rectified, shrunk to the disparity size and turned for processing.
#pragma once

#include "engine/drivers/disparity/orientation.h"
#include "engine/drivers/disparity/run.h"

namespace zeph {

/// Shrinks an NV21 or NV12 frame to the size of the planes. PERR_INVALID_ARG for a null pool or an empty luma or chroma
/// plane; PERR_NO_MEMORY.
Result PrepareRSRImages(TaskPool* pool, const PlaneImage& main, const WorkingPlanes& output);

/// Fills pMatGray, pMatUV and pMatBgr, and with a calibration the three rectified images, else pMatAux.
Result DispDriver_MakeWorkingImages(DisparityRun& run);

/// Nonzero where a camera sees the diagonal canvas, turned for processing.
struct CanvasMasks {
  Plane<uint8_t> main;
  Plane<uint8_t> aux;
};

/// The same with the rectified images on the diagonal canvas. Also fills pDiagMap2 and pDiagMap3.
Result DispDriver_MakeDiagonalImages(DisparityRun& run, CanvasMasks& masks);

}  // namespace zeph
