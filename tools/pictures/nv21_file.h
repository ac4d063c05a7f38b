// The picture files that the measuring scripts write for the check programs: width and height (two little-endian
// 32-bit integers), then the NV21 planes without padding.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "zephlens.h"

namespace zeph::tools {

/// A file's bytes; none if it cannot be read.
inline std::vector<uint8_t> ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// The picture held by `file`, whose planes it points into; none if the file holds no whole picture.
inline std::optional<PlaneImage> Nv21Picture(std::vector<uint8_t>& file) {
  int32_t size[2] = {};
  if (file.size() < sizeof(size)) return std::nullopt;
  std::memcpy(size, file.data(), sizeof(size));
  const int64_t area = int64_t{size[0]} * size[1];
  if (size[0] < 2 || size[1] < 2 || file.size() != sizeof(size) + static_cast<size_t>(area + area / 2))
    return std::nullopt;
  uint8_t* luma = file.data() + sizeof(size);
  return PlaneImage{PIXEL_NV21, size[0], size[1], {luma, luma + area}, {size[0], size[0]}};
}

}  // namespace zeph::tools
