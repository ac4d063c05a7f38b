/*
 * Adds detail through a table of corrections indexed by the difference of two pixels.
 * LowLight_BuildDetailGains does the floating-point work once for the 511 possible differences, so
 * the rows need only look-ups, an optional mask and integer arithmetic.
 */
#include "lowlight/common/detail_gain.h"

#include <cmath>

#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

constexpr int kGainBits = 7;
// A mask value of 255 therefore scales by 255/256, slightly less than the full correction.
constexpr int kMaskBits = 8;

/// Rows are taken in runs, so that the look-ups, which do not vectorise, stand in a loop of their own.
constexpr int kRunLength = 512;

ZEPH_VECTORISED void AddDetailRun(const LowLightDetailGains& gains, const uint8_t* src, const uint8_t* sharp,
                                  const uint8_t* smooth, const uint8_t* mask, uint8_t* dst, int count) {
  std::array<uint16_t, kRunLength> entries;
  std::array<int16_t, kRunLength> corrections;
  // The offset turns -255..255 into indices 0..510. The differences of a run are all taken before
  // any of it is written, which lets `dst` be `sharp` or `smooth`.
  for (int x = 0; x < count; ++x) entries[x] = static_cast<uint16_t>(sharp[x] - smooth[x] + 255);
#pragma GCC unroll 4
  for (int x = 0; x < count; ++x) corrections[x] = gains.corrections[entries[x]];
  if (mask) {
    for (int x = 0; x < count; ++x) corrections[x] = static_cast<int16_t>((corrections[x] * mask[x]) >> kMaskBits);
  }
  for (int x = 0; x < count; ++x) {
    // The shift rounds down for negative corrections too: -1200 becomes -10, while 1200 becomes 9.
    dst[x] = static_cast<uint8_t>(Clamp(static_cast<int16_t>(src[x] + (corrections[x] >> kGainBits)), 0, 255));
  }
}

}  // namespace

LowLightDetailGains LowLight_BuildDetailGains(int amount, int sigma, int limit) {
  const auto deviation = static_cast<float>(sigma);
  // The zeroed table already holds the right entry for a difference of 0, which the loop skips.
  LowLightDetailGains gains{};
  for (int difference = 1; difference <= 255; ++difference) {
    const auto square = static_cast<float>(difference * difference);
    // A sigma of 0 would divide by zero; it means full gain for every difference.
    const float share = sigma == 0 ? 1 : 1 - std::exp(-square / ((deviation + deviation) * deviation));
    int64_t gain = SaturateCast<int32_t>(share * static_cast<float>(amount) + 0.5f);
    // With amount 128, sigma 0 and limit 10, a difference of 100 would be corrected by 100 levels.
    // Its gain falls from 128 to 1280 / 100 = 12, and the entry is 1200, or 9 whole levels.
    if ((gain * difference) >> kGainBits > limit) gain = (int64_t{limit} << kGainBits) / difference;
    gains.corrections[255 + difference] = SaturateCast<int16_t>(gain * difference);
    gains.corrections[255 - difference] = SaturateCast<int16_t>(-gain * difference);
  }
  return gains;
}

void LowLight_AddDetailRow(const LowLightDetailGains& gains, const uint8_t* src, const uint8_t* sharp,
                           const uint8_t* smooth, const uint8_t* mask, uint8_t* dst, int width) {
  for (int x = 0; x < width; x += kRunLength) {
    AddDetailRun(gains, src + x, sharp + x, smooth + x, mask ? mask + x : nullptr, dst + x,
                 std::min(kRunLength, width - x));
  }
}

}  // namespace zeph
