// A rough, hole-free version of a piece of the map, in which the subject steps look for shapes.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

enum class HoleFilling {
  kAlongRows = 1,  ///< from the left, and a row's leading holes from the right
  kByRegion = 2,   ///< with the farthest value at the hole's border
};

/// Clears the regions of at most 64 pixels, where a region joins neighbours that differ by at most `tolerance`.
/// PERR_NO_MEMORY, with the map unchanged.
Result DispRefine_RemoveSpeckles(View<uint8_t> disparity, int tolerance);

/// Removes speckles, then holes and far structures narrower than 13 pixels, and fills the holes that remain. The level
/// 255 counts as a hole. PERR_NO_MEMORY.
Result DispRefine_CleanDisparity(TaskPool* pool, View<uint8_t> disparity, int32_t scale, HoleFilling filling);

}  // namespace zeph
