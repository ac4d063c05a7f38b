// Writers of a call's inputs, for offline analysis. The drivers take a dump folder, and the exported functions pass
// none. A file whose path would pass 1023 characters is not written; that, like any failed write, is PERR_GENERAL.
#pragma once

#include <optional>
#include <span>

#include "api/session.h"

namespace zeph {

struct DumpTarget {
  const char* folder = nullptr;
  int64_t stamp = 0;   ///< in each file's name
  bool right = false;  ///< selects the prefix "VLMZEPHRIGHT"
};

/// The raw planes, with their padding.
Result ZEPH_DumpImage(const PlaneImage* image, const char* path);

Result ZEPH_DumpCropSize(const char* path, const CameraSetup& cameras);
Result ZEPH_DumpCalibration(const char* path, const StereoCalibParams& calibration);
Result ZEPH_DumpMetadata(const char* path, const CaptureMetadata& metadata, const char* section,
                         std::optional<int32_t> blurIntensity);

/// ZEPH_DumpCropSize under its usual name.
Result ZEPH_DumpCropSizeFile(const DumpTarget& target, const CameraSetup& cameras);

/// These write all that they can, and return the first failure.
Result ZEPH_DumpDisparityInputs(const DumpTarget& target, const PlaneImage& mainImage, const PlaneImage& auxImage,
                                const CaptureMetadata& metadata, const CameraSetup& cameras);
Result ZEPH_DumpVozirevInputs(const DumpTarget& target, const PlaneImage& source, const CaptureMetadata& metadata,
                              std::span<const uint8_t> record, const VozirevParam& param);

}  // namespace zeph
