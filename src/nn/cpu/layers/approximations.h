// Single-precision exp, log and reciprocal without branches or library calls, so that loops over them vectorise.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric.h"

namespace zeph {

/// ln 2 in two parts, of which the first times a small integer is exact.
inline constexpr float kQvrtLn2High = 0.693359375f, kQvrtLn2Low = -2.12194440e-4f;

/// The highest power's coefficient comes first.
template <typename... Floats>
float qvPolynomial(float x, float sum, Floats... coefficients) {
  ((sum = sum * x + coefficients), ...);
  return sum;
}

inline float qvApproximateExp(float x) {
  constexpr float kLimit = 88.3762626647949f, kLog2E = 1.44269504088896341f;
  x = Clamp(x, -kLimit, kLimit);
  const float n = std::floor(x * kLog2E + 0.5f);
  const float r = x - n * kQvrtLn2High - n * kQvrtLn2Low;
  const float p =
      qvPolynomial(r, 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 0.5f);
  const int32_t biasedExponent = static_cast<int32_t>(n > -127 ? n : -127) + 127;  // a NaN stays in r
  return (p * (r * r) + r + 1) * std::bit_cast<float>(biasedExponent << 23);
}

/// NaN unless x is positive.
inline float qvApproximateLog(float x) {
  constexpr float kRootOfHalf = 0.707106781186547524f;
  const auto bits = std::bit_cast<int32_t>(x);
  const auto mantissa = std::bit_cast<float>((bits & 0x007FFFFF) | 0x3F000000);  // in [0.5, 1)
  const bool low = mantissa < kRootOfHalf;
  const float e = static_cast<float>((bits >> 23) - (low ? 127 : 126));
  const float t = (low ? 2 * mantissa : mantissa) - 1;
  const float p =
      qvPolynomial(t, 7.0376836292e-2f, -1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f, 1.4249322787e-1f,
                   -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f);
  const float y = t * p * (t * t) + e * kQvrtLn2Low - 0.5f * (t * t);
  return x > 0 ? t + y + e * kQvrtLn2High : std::numeric_limits<float>::quiet_NaN();
}

/// 1 / x for x >= 1, to about 17 bits: AArch64's 8-bit estimate, spelled out so that every processor gives the same
/// bits, and one Newton step.
inline float qvApproximateReciprocal(float x) {
  x = Clamp(x, 1, std::numeric_limits<float>::max());
  const auto bits = std::bit_cast<uint32_t>(x);
  const auto intervalCentre = static_cast<float>(static_cast<int32_t>((bits >> 14 & 511) | 513));
  const int32_t mantissa = (static_cast<int32_t>(0x1p19f / intervalCentre) + 1) >> 1;  // in 512ths
  const auto inversePower = std::bit_cast<float>((254 - (bits >> 23)) << 23);
  const float estimate = static_cast<float>(mantissa) * 0x1p-9f * inversePower;
  return estimate * std::fma(-x, estimate, 2.f);
}

}  // namespace zeph
