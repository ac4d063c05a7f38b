// A depth camera's sample: 13 bits of distance, 0 for no measurement, below 3 bits of confidence.
#pragma once

#include <cstdint>

namespace zeph {

/// The units of distance in one step of a depth code.
inline constexpr int kDistancePerDepthCode = 32;

constexpr int DepthSample_Distance(uint16_t sample) { return sample & 0x1FFF; }

/// The upper eight bits of the distance.
constexpr uint8_t DepthSample_DepthCode(uint16_t sample) {
  return static_cast<uint8_t>(DepthSample_Distance(sample) / kDistancePerDepthCode);
}

/// The confidence in the top bits of a byte: 0, 32, ... 224.
constexpr uint8_t DepthSample_ConfidenceCode(uint16_t sample) { return sample >> 8 & 0xE0; }

}  // namespace zeph
