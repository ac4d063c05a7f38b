// Maps a depth camera's images into the view of the colour camera: every output pixel gets the sample of the nearest
// surface that projects onto it. One handle serves one thread at a time.
#pragma once

#include <array>

#include "base/owners.h"
#include "base/plane_image.h"

namespace zeph {

inline constexpr Result VSDA_ERR_UNSUPPORTED = 0xA0000001;
inline constexpr Result VSDA_ERR_NULL = 0xA0000002;
inline constexpr Result VSDA_ERR_CALIBRATION = 0xA0000003;
inline constexpr Result VSDA_ERR_SIZE = 0xA0000004;

/// The values of a decoded RGB-ToF record.
using VsdaCalibration = std::array<double, 64>;

/// Where things stand in it.
enum VsdaCalibrationIndex {
  kVsdaMarker = 0,        ///< nonzero in a usable record
  kVsdaDepthCamera = 3,   ///< fx, fy, cx, cy, skew, k1, k2, k3, width, height
  kVsdaColorCamera = 13,  ///< the same
  kVsdaRotation = 23,     ///< row-major, from the depth camera's frame to the colour camera's
  kVsdaTranslation = 35,  ///< in the unit of the depth samples
  kVsdaMaxDepth = 42,
  kVsdaMinDepth = 43,
  kVsdaSpareDepth = 44,  ///< not read
};

/// Samples as in base/depth_sample.h. A pitch of 0 means packed rows; an input need not be aligned.
using VsdaPlane16 = View<uint16_t>;

/// The part of the colour view that the depth camera covers, as inclusive left, top, right and bottom: at a distance of
/// 300, then of 3000.
using VsdaValidRegion = std::array<int32_t, 8>;

struct VsdaHandle;

/// A delivered image shows the centred `size` of the calibrated frame, scaled.
struct VsdaCut {
  Size size;
  float scale = 1;
};

/// The calibration for such images.
VsdaCalibration VSDA_ParamTransform(const VsdaCalibration& calibration, const VsdaCut& depth, const VsdaCut& color);

/// Prepares for outputs of the `working` size, to which it rescales the colour camera in `calibration`. `memory` may be
/// null, and must outlive the handle. VSDA_ERR_CALIBRATION, also for a side outside 1..32767, or PERR_NO_MEMORY; the
/// handle is then fit only to be released.
Result VSDA_Initialize(MemMgr* memory, Size working, VsdaCalibration* calibration, Owned<VsdaHandle>& handle);

inline void VSDA_Uninitialize(Owned<VsdaHandle>& handle) { handle.reset(); }

VsdaValidRegion VSDA_GetValidRegion(const VsdaHandle& handle);

/// Pixels that nothing reaches become 0, except for gaps one pixel wide. VSDA_ERR_NULL; VSDA_ERR_SIZE unless the input
/// has the calibrated size and the output the working size; PERR_NO_MEMORY. A failure writes nothing.
Result VSDA_Alignment(const VsdaPlane16* depthIn, VsdaHandle& handle, const VsdaPlane16& depthOut);

/// The same with the camera's infrared image carried along. VSDA_ERR_UNSUPPORTED unless both infrared images are GRAY
/// or both GRAY16.
Result VSDA_IRDepthAlignment(const VsdaPlane16* depthIn, const PlaneImage* irIn, VsdaHandle& handle,
                             const VsdaPlane16& depthOut, const PlaneImage& irOut);

}  // namespace zeph
