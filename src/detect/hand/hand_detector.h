// Finds hands in a camera image. One engine serves one thread at a time.
#pragma once

#include <span>
#include <string_view>

#include "base/geometry.h"
#include "base/result.h"
#include "platform/memory.h"

namespace zeph {

struct HandDetEngine;

enum : Result { VHD_ERR_NO_ENGINE = -1, VHD_ERR_INVALID_ARG = -2, VHD_ERR_NO_MEMORY = -201 };

/// As a bit of the type mask it admits every class, and is then the flag of every hand.
inline constexpr uint64_t kAnyHandType = 1;

/// It points into the engine, and holds until the engine's next detection.
struct HandDetResult {
  const Rect* rects = nullptr;      ///< right and bottom are inclusive
  const uint64_t* flags = nullptr;  ///< the bit of the type mask that admitted the hand
  int32_t count = 0;
  const float* scores = nullptr;
};

/// `*engine` must be null, and stays so after a failure.
Result VHD_Create(MemMgr* memory, int32_t maxHands, HandDetEngine** engine);

/// With another net than the built-in one. It takes three square planes, and ends in a region layer.
Result VHD_CreateWithNet(MemMgr* memory, int32_t maxHands, std::string_view description, std::span<const float> weights,
                         HandDetEngine** engine);

Result VHD_Release(HandDetEngine** engine);

/// The image is NV21, NV12 or I420, and the net sees it turned clockwise by `angle`: 0, 90, 180 or 270. If `previous`
/// holds a single small hand, only a square around that is searched. Hands beyond the engine's room are left out.
Result VHD_Detect(HandDetEngine* engine, const PlaneImage* image, int32_t angle, uint64_t typeMask,
                  const HandDetResult* previous, HandDetResult* result);

}  // namespace zeph
