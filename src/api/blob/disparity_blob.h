// The disparity blob: a header about the capture, then the engine's DisparityMapRecord without its map rows, which the
// caller holds as the depth image. Callers store both, so nothing in them is trusted.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/owners.h"
#include "base/result.h"

namespace zeph {

inline constexpr int32_t kBlobBytes = 307200;

/// The 19 header words as stored. Each version appended some; what an older blob lacks reads as 0.
struct DisparityBlobHeader {
  uint32_t u32BlobVersion = 0;   ///< 0xFFFF0000 + version
  uint32_t u32RecordLength = 0;  ///< the record's bytes in the blob
  CameraImageInfo cropSizes{};
  int32_t i32MainWidth = 0;
  int32_t i32MainHeight = 0;
  int32_t bNoiseOn = 0;  ///< from version 2
  int32_t mISO = 0;      ///< from version 3
  int32_t mDeviceMode = 0;
  Rect rtHDR{};  ///< from version 4
  int32_t bSmallFace = 0;
  int32_t i32CaptureMode = 0;  ///< from version 5
  int32_t i32One = 0;          ///< from version 6; always 1
  uint32_t u32ScrambleSeed = 0;

  /// Whether `source` is a reduced copy of the captured picture. It is then taken to be half its size.
  bool isReduced(const PlaneImage& source) const { return i32MainWidth > source.i32Width; }
};

/// Whether the caller gave a blob at all.
inline bool DisparityData_HasBlob(const DisparityData* data) {
  return data && data->pBlobData && data->i32BlobDataSize > 0;
}

/// All zero for a blob shorter than its header.
DisparityBlobHeader ZEPH_ParseBlobHeader(const DisparityData& data);

/// Rebuilds the engine's record from the blob and the depth image. After a failure `record` is empty:
/// PERR_INVALID_ARG when their sizes do not add up, or PERR_NO_MEMORY.
Result ZEPH_ExtractBlobMap(const DisparityBlobHeader& header, const DisparityData& data, Buffer<uint8_t>& record);

}  // namespace zeph
