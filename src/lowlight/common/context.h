// What the enhancer keeps between runs, and the frames that a run is given.
#pragma once

#include <array>
#include <span>

#include "base/numeric.h"
#include "engine/image/owned_image.h"

namespace zeph {

inline constexpr uint64_t kLowLightContextTag = 280;
inline constexpr int kLowLightMaxFrames = 12;

/// A count for each 8-bit level.
using LowLightHistogram = std::array<uint64_t, 256>;

/// The part of a histogram in which a threshold is searched, after a first one has split it.
enum class LowLightThresholdMode { kNone = 0, kLowerPart = 1, kUpperPart = 2, kAutomatic = 3 };

/// Made by BASE_VNS_Init, and used by one thread at a time.
struct LowLightContext {
  uint64_t tag = kLowLightContextTag;
  MemMgr* memory = nullptr;  ///< serves the enhancer and the fusion

  // Of the latest run.
  uint32_t format = 0;
  Size size;
  LowLightHistogram histogram{};
  bool concentrated = false;  ///< whether most of the luma lies within 5 levels of its median
  LowLightThresholdMode thresholdMode = LowLightThresholdMode::kNone;

  /// GRAY, 255 on the subject and 0 elsewhere; or empty. It serves one run.
  OwnedImage foreMask;
};

struct LowLightFrameList {
  int64_t count = 0;
  std::array<PlaneImage*, kLowLightMaxFrames> frames{};

  /// The first `count` frames, as far as the list has room for them.
  std::span<PlaneImage* const> span() const {
    return {frames.data(), static_cast<size_t>(Clamp<int64_t>(count, 0, kLowLightMaxFrames))};
  }
};

}  // namespace zeph
