// From a stereo payload to the 30 calibration values.
#pragma once

#include "base/result.h"
#include "engine/context/calibration_state.h"

namespace zeph {

struct DecodedSetInfo {
  int32_t idA, idB;  ///< the set's two cameras
  int32_t setCount;
};

/// Decodes one parameter set of a CalibrationBlock's first payload, or with `raw` of a bare payload. The outputs are
/// written only on success. PERR_INVALID_ARG for anything malformed, a value that is not finite included; otherwise the
/// codes of CALDATALIB_ReadItemBytes.
Result VLM_CALDATALIB_Decode_Multi_V2_F30(const void* data, int32_t size, bool raw, int32_t setIndex,
                                          StereoCalibParams& params, DecodedSetInfo* info = nullptr);

}  // namespace zeph
