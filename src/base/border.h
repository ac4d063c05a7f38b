// Where a position outside a row takes its value from.
#pragma once

namespace zeph {

/// aaa|abcdefgh|hhh
constexpr int Border_Replicate(int position, int length) {
  return position < 0 ? 0 : position < length ? position : length - 1;
}

/// fgh|abcdefgh|abc
constexpr int Border_Wrap(int position, int length) {
  const int rest = length > 0 ? position % length : 0;
  return rest < 0 ? rest + length : rest;
}

/// cba|abcdefgh|hgf, folded as often as needed.
constexpr int Border_Reflect(int position, int length) {
  if (position >= 0 && position < length) return position;
  const int phase = Border_Wrap(position, 2 * length);
  return phase < length ? phase : 2 * length - 1 - phase;
}

/// dcb|abcdefgh|gfe, folded as often as needed.
constexpr int Border_Reflect101(int position, int length) {
  if (position >= 0 && position < length) return position;
  const int phase = Border_Wrap(position, 2 * length - 2);
  return phase < length ? phase : 2 * length - 2 - phase;
}

}  // namespace zeph
