// Cross-shaped support regions: how far each pixel's own colour reaches in the four directions.
#pragma once

#include "stereo/region/region.h"

namespace zeph {

inline constexpr int kMaxArmLength = 33;

/// Arm lengths in pixels, not counting the pixel itself. They never leave the region, and are 0 outside it.
struct SupportArms {
  Plane<uint8_t> left;
  Plane<uint8_t> right;
  Plane<uint8_t> up;
  Plane<uint8_t> down;

  [[nodiscard]] Result allocate(Size size, MemMgr* memory = nullptr) {
    for (Plane<uint8_t>* plane : {&left, &right, &up, &down}) RETURN_IF_FAILED(plane->allocate(size, memory));
    return POK;
  }

  std::array<View<uint8_t>, 4> planes() const { return {left, right, up, down}; }
};

// Each of these allocates the arms that it writes.

/// An arm ends before the first pixel that differs in any channel by 20 from the one before it, or from the anchor by
/// 20 (by 8 after 17 steps).
Result Stereo_BuildCrossArms(TaskPool* pool, MemMgr* memory, const StereoRegion& region, ConstView<Pixel3> guide,
                             SupportArms& arms);
inline constexpr auto& Stereo_BuildCrossArmsRows = Stereo_BuildCrossArms;

/// Shortens every arm, down to 0 at the least.
Result Stereo_ShrinkSupportArms(TaskPool* pool, MemMgr* memory, const SupportArms& in, uint8_t amount,
                                SupportArms& out);
inline constexpr auto& Stereo_ShrinkSupportArmsRows = Stereo_ShrinkSupportArms;

/// Raises every arm to `minimum`, except those of the pixels within `minimum` of any side of the frame.
Result Stereo_EnforceMinArms(TaskPool* pool, MemMgr* memory, const SupportArms& in, uint8_t minimum, SupportArms& out);

/// Raises a vertical arm wherever it has the room, and the horizontal ones where both have. For a ranged region.
Result Stereo_EnforceMinArmsRows(TaskPool* pool, MemMgr* memory, const StereoRegion& region, const SupportArms& in,
                                 uint8_t minimum, SupportArms& out);

}  // namespace zeph
