#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zeph {

/// Frontal, the two half profiles and the two profiles. Views 2 and 4 are the mirrors of 1 and 3.
inline constexpr int kFaceViews = 5;

/// Cascades in the forms of cascades.h, by view. They must outlive every engine made from them.
struct VFD_Models {
  std::array<std::span<const uint8_t>, kFaceViews> verification;
  std::array<std::span<const uint8_t>, kFaceViews> scan;
};

/// Written by tools/face_cascades during the build.
const VFD_Models& VFD_BuiltInModels();

}  // namespace zeph
