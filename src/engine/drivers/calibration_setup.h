// The calibration's way into the engine: the setters, and the stage that turns what they stored into the disparity size
// and the rectification maps. A null pointer or a value out of range gives PERR_INVALID_ARG and changes nothing.
#pragma once

#include "engine/context/engine_context.h"

namespace zeph {

/// A StereoCalibParams (120 bytes), or its older form without k4 to k6 (96 bytes). Maps that exist are kept.
Result VLMZPH_SetCaliData(EngineContext* engine, const void* data, uint32_t size);

/// Keeps 17 of the 64 values of an RGB-ToF calibration: k1 to k3 of the depth and of the colour camera, the
/// translation, then fx, fy, cx, cy of each.
Result VLMZPH_SetRGBToFCaliParam(EngineContext* engine, const double* record, uint32_t count);

/// No value is checked.
Result VLMZPH_SetCaliTransParam(EngineContext* engine, int32_t kind, Size mainCrop, Size auxCrop,
                                const std::array<double, 3>& extraAngles, float mainScale, float auxScale);

/// Two DistortionProfiles.
Result VLMZPH_SetDistortionCoef(EngineContext* engine, const float* main, const float* aux);
Result VLMZPH_SetEnableDistortionCoef(EngineContext* engine, int64_t enable);

/// The counts, at most 11, say how many entries of each profile come from the calibration instead.
Result VLMZPH_SetUseFullDistortionCoefParam(EngineContext* engine, int64_t enable, uint32_t mainCount,
                                            uint32_t auxCount);
Result VLMZPH_SetAntiCornerDistortionParam(EngineContext* engine, int64_t enable, int64_t param);

/// `disparity` must have exactly the aspect ratio of `image`.
Result VLMZPH_SetDispResolution(EngineContext* engine, Size image, Size disparity);

/// The matching mode, 1 to 5.
Result VLMZPH_SetDepthSourceMode(EngineContext* engine, int32_t mode);

/// The image divided by the least whole number that brings its longer side to 1040 or less; not yet made even.
Size Calibration_DefaultDispSize(Size image);

/// Builds the maps for the right angles, and sets the disparity size unless the caller has. PERR_INVALID_ARG without a
/// calibration or for sizes that leave nothing to map, and the codes of calib/geometry/map_builders.h. After a failure
/// bCaliDone is clear.
Result VLMZPH_CalCaliData(EngineContext* engine, Size main, Size aux);

/// The same for a diagonal baseline, with the masks and i32DiagBaseDegree.
Result VLMZPH_CalCaliData_Diagonal(EngineContext* engine, Size main, Size aux, int32_t degree);

/// What a driver calls before each calibrated run: one of the two above, unless the maps already suit this capture.
Result Calibration_EnsureMaps(EngineContext& engine, const CaptureGeometry& capture);

/// What stands in for it without a calibration: the default disparity size, and maps that only shrink the frames.
Result Calibration_BuildScalingMaps(EngineContext& engine, const CaptureGeometry& capture);

}  // namespace zeph
