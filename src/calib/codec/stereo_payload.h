// The "V2" stereo payload, in 32-bit words: a header, an entry for each camera (its id first), then the parameter sets.
// Whole numbers are stored as integers or as floats; parameters are floats.
#pragma once

namespace zeph {

inline constexpr int kV2HeaderWords = 9;
inline constexpr int kV2CameraWords = 3;
inline constexpr int kV2ShortSetWords = 64;
inline constexpr int kV2LongSetWords = 96;

// The header words that mean something to us.
inline constexpr int kV2PayloadWordsAt = 0;
inline constexpr int kV2VersionAt = 2;
inline constexpr int kV2CameraCountAt = 4;
inline constexpr int kV2SetCountAt = 5;
inline constexpr int kV2SetWordsAt = 6;

/// Where a camera's values start within a set.
struct V2CameraLayout {
  int intrinsics;  ///< fx, fy, cx, cy
  int radial;      ///< k1 to k6
  int tangential;  ///< p1, p2
  int imageSize;   ///< width, height
};

/// A set begins with the ids of its two cameras.
struct V2SetLayout {
  int tilt, shift;
  V2CameraLayout main, aux;
};

inline constexpr V2SetLayout kV2ShortLayout{28, 34, {4, 42, 12, 14}, {16, 48, 24, 26}};
inline constexpr V2SetLayout kV2LongLayout{68, 74, {54, 42, 59, 14}, {61, 48, 66, 26}};

}  // namespace zeph
