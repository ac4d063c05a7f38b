// Arithmetic that gives the same result on every processor.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace zeph {

/// Converts toward zero and limits to the range of `To`. NaN gives 0.
template <std::integral To, std::floating_point From>
constexpr To SaturateCast(From value) {
  constexpr To kMin = std::numeric_limits<To>::min(), kMax = std::numeric_limits<To>::max();
  if (value >= static_cast<From>(kMax)) return kMax;
  if (value > static_cast<From>(kMin)) return static_cast<To>(value);
  return value <= static_cast<From>(kMin) ? kMin : To{0};
}

/// Limits to the range of `To`.
template <std::integral To, std::integral From>
constexpr To SaturateCast(From value) {
  constexpr To kMin = std::numeric_limits<To>::min(), kMax = std::numeric_limits<To>::max();
  if constexpr (std::in_range<From>(kMin)) value = std::max(value, static_cast<From>(kMin));
  if constexpr (std::in_range<From>(kMax)) value = std::min(value, static_cast<From>(kMax));
  return static_cast<To>(value);
}

/// Integer division in which a zero divisor gives 0, as on Arm, where x86 would trap.
template <std::integral T>
constexpr T DivideOrZero(T dividend, std::type_identity_t<T> divisor) {
  return divisor == 0 ? T{0} : dividend / divisor;
}

/// For a non-negative value and a positive divisor.
template <std::integral T>
constexpr T DivideRoundingUp(T value, std::type_identity_t<T> divisor) {
  return (value + divisor - 1) / divisor;
}

/// For a non-negative value and a positive multiple.
template <std::integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> multiple) {
  return DivideRoundingUp(value, multiple) * multiple;
}

/// Unlike std::clamp it is defined for low > high (high wins), and it returns by value, which vectorises better.
template <typename T>
constexpr T Clamp(T value, std::type_identity_t<T> low, std::type_identity_t<T> high) {
  value = value < low ? low : value;
  return value > high ? high : value;
}

}  // namespace zeph
