// Lookups from a blur level to what the renderers do with it. Every table covers all 256 levels; those above the top
// level repeat its entry.
#pragma once

#include <array>
#include <cstdint>

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// The levels over which the blur grows from nothing to the largest kernel.
struct BlurLevelRange {
  int inFocus = 0;  ///< L0
  int top = 0;      ///< Lmax, 0..255

  /// The levels that each of `count` equal steps covers; 0 without steps.
  float step(int count) const { return count > 0 ? static_cast<float>(top - inFocus) / static_cast<float>(count) : 0; }
};

/// -2 and below: the pixel stays sharp. -1: between the source and kernel 0. Otherwise the kernel of that number.
using KernelIndexTable = std::array<int16_t, 256>;

/// The weight of the next kernel in Q14; all 0 in a table built without fractions.
using KernelFractionTable = std::array<uint16_t, 256>;

struct KernelLevelTable {
  KernelIndexTable index;
  KernelFractionTable fraction;
};

/// For two gather passes. The second continues where the first one's fraction leaves off.
struct TwoLayerLevelTable {
  KernelIndexTable indexA;
  KernelLevelTable layerB;
};

using MaskLevelTable = std::array<uint16_t, 256>;

// A step that is not positive, as with a top level that is still in focus, makes every level sharp: kernel index -2,
// fraction and mask index 0.

/// Level inFocus is the source itself, and each `step` levels further lies the next of `count` kernels.
KernelLevelTable Vozirev_BuildLevelTables(BlurLevelRange levels, int count, bool withFraction, float step);
TwoLayerLevelTable Vozirev_BuildLevelTablesTP(BlurLevelRange levels, int count, bool withFraction, float stepA,
                                              float stepB);

/// The scatter mask of each level, 0..maxIndex. The top level repeats the one below it.
MaskLevelTable Vozirev_BuildMaskLevelTable(BlurLevelRange levels, int maxIndex, float step);

/// Levels up to `low` give 255, falling linearly over `span` levels (at least 1). The Q14 slope is truncated, so a long
/// ramp ends a few units above 0. `dst` has the size of `src` and may be it.
void Vozirev_LevelRampPool(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst, int low, int span);

/// The same ramp, from the level where the second layer starts to blur to the one where the first reaches its first
/// disc. Only levels below `topLevel` are searched; when both ends coincide everything is 255.
void Vozirev_LevelRampFromTables(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst,
                                 const TwoLayerLevelTable& table, int topLevel);

/// One flag for each whole group of four columns: 0 where all four levels lie within 1 of their mean, else 255. `flags`
/// is levels.width / 4 wide.
void Vozirev_BuildBlockFlags(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> flags);

}  // namespace zeph
