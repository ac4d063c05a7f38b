// The body detection engine: finds people in a whole frame, or follows one from frame to frame.
// It runs on the caller's thread; one engine serves one thread at a time.
#pragma once

#include <array>

#include "detect/body/input.h"
#include "platform/memory.h"

namespace zeph {

/// Any mode above the last acts like it. Both tracking modes report only while six of the last eight calls found a
/// body.
enum BodyDetMode : uint64_t {
  kBodyFullFrame = 0,
  kBodyTrackWhilePresent = 1,
  kBodyTrackAlways = 2,  ///< but in the full frame while there is no region to look at
};

/// Best score first, except that a tracked body leads. Rectangles are in image pixels and may reach beyond the image.
struct BodyDetResult {
  static constexpr int kCapacity = 100;

  std::array<Rect, kCapacity> rects{};
  int32_t count = 0;
  std::array<float, kCapacity> scores{};
};

struct BodyDetEngine;

/// PERR_NO_MEMORY, or PERR_GENERAL when a net cannot be made; `engine` is then null.
Result BodyDet_Create(MemMgr* manager, BodyDetEngine*& engine);

/// Clears `engine`. PERR_INVALID_ARG, with nothing freed, unless `manager` is the creator's.
Result BodyDet_Release(MemMgr* manager, BodyDetEngine*& engine);

/// A BodyOrientation, for all later detections.
Result BodyDet_SetOrientation(BodyDetEngine* engine, uint8_t orientation);

/// PERR_INVALID_ARG for a null argument or another manager; otherwise the codes of BodyDet_PrepareFullFrame and of the
/// back end, with an empty result.
Result BodyDet_Detect(MemMgr* manager, BodyDetEngine* engine, const PlaneImage* image, uint64_t mode,
                      BodyDetResult* result);

}  // namespace zeph
