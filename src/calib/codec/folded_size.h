// A tangential coefficient and a side of the calibration image share one float: coefficient + 100 x side. At real image
// sizes single precision keeps little of the coefficient, which the maps ignore anyway. A side of 0 is unknown.
#pragma once

#include <cstdint>

#include "base/numeric.h"

namespace zeph {

inline constexpr float kFoldedSizeUnit = 100;

constexpr float CalibValue_Fold(float coefficient, float side) { return coefficient + kFoldedSizeUnit * side; }

constexpr int32_t CalibValue_Side(float folded) { return SaturateCast<int32_t>(folded / kFoldedSizeUnit + 0.5); }

constexpr float CalibValue_Coefficient(float folded) {
  return folded - kFoldedSizeUnit * static_cast<float>(CalibValue_Side(folded));
}

}  // namespace zeph
