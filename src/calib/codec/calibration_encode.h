// From a caller's calibration record to a CalibrationBlock. docs/calibration.md lists the records' fields.
#pragma once

#include "calib/codec/calibration_block.h"

namespace zeph {

enum CalibEncodeType : int32_t {
  kCalibTypeRgbTofTriple = 5,
  kCalibTypeRgbTof = 6,
  kCalibTypeV2Short = 100,
  kCalibTypeOemBlob = 101,
};

inline constexpr int kOemCalibBlobBytes = 760;
inline constexpr int kRgbTofCalibrationBytes = 512;
inline constexpr int kRgbTofTripleBytes = 2300;

/// The doubles that one RGB-ToF record becomes.
inline constexpr int kRgbTofValueCount = 64;

using OemCalibBlob = std::array<uint8_t, kOemCalibBlobBytes>;

/// Fills all of `block`, whose size must be 2048.
///
///   type 101   an OemCalibBlob becomes one stereo payload for VLM_CALDATALIB_Decode_Multi_V2_F30
///   type 6     an RGB-ToF record of 128 floats becomes one payload for CALDATALIB_GetItemDoubles
///   type 5     2300 bytes with three such records become three such payloads
///
/// A wrong input size gives CALDATA_ERR_INPUT_SIZE for types 5, 100 and 101. All other faults give PERR_INVALID_ARG,
/// and so do the types 0 to 4 and 100, which are reserved for vendor records whose fields we do not know.
Result VLM_CALDATALIB_Encode4OEM(int32_t type, const void* input, int32_t inputSize, void* block, int32_t blockSize);

}  // namespace zeph
