// Adding detail to a picture through a gain curve that ignores noise, lifts edges and caps the correction. The
// sharpening and the fusion's post-filter differ only in what they take as the detail.
#pragma once

#include <array>
#include <cstdint>

namespace zeph {

struct LowLightDetailGains {
  /// A difference between two pixels, -255..255, times its gain: the correction in 1/128 levels.
  int16_t at(int difference) const { return corrections[difference + 255]; }

  std::array<int16_t, 511> corrections;
};

/// The gain of a difference d is (1 - exp(-d^2 / (2 sigma^2))) * amount / 128, rounded to 1/128, and lowered where the
/// correction would exceed `limit` levels (up to 255).
LowLightDetailGains LowLight_BuildDetailGains(int amount, int sigma, int limit);

/// dst = src + the correction for (sharp - smooth), rounded down and clamped. A `mask` value k scales the correction by
/// k / 256; the mask may be null. `dst` may be any of the other rows.
void LowLight_AddDetailRow(const LowLightDetailGains& gains, const uint8_t* src, const uint8_t* sharp,
                           const uint8_t* smooth, const uint8_t* mask, uint8_t* dst, int width);

}  // namespace zeph
