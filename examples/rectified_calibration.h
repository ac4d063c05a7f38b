// The calibration blob of a camera pair whose images are rectified already.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

/// A real module's calibration comes from its factory; this one describes two equal, parallel cameras. (toAuxX,
/// toAuxY, 0) is the translation t from the main camera's frame to the auxiliary one's: by default, the auxiliary
/// camera is 20 to the right.
inline std::array<uint8_t, 760> RectifiedCalibration(int width, int height, float toAuxX = -20, float toAuxY = 0) {
  std::array<uint8_t, 760> blob{};
  const auto put = [&]<typename T>(size_t offset, std::initializer_list<T> values) {
    std::memcpy(&blob[offset], values.begin(), values.size() * sizeof(T));
  };
  const uint16_t focalLength = width, centreX = width / 2, centreY = height / 2;
  put(8, {12000.f});  // see docs/calibration.md for the fields
  put(24, {96.f});
  put(36, {1.f});
  put(48, {2.f});
  put(60, {1.f, 2.f});
  for (const size_t offset : {116, 164}) put(offset, {static_cast<float>(width), static_cast<float>(height)});
  for (const size_t offset : {276, 284}) put(offset, {focalLength, focalLength, centreX, centreY});
  put(304, {toAuxX, toAuxY, 0.f});
  return blob;
}
