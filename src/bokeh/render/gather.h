// The blur itself: each pixel becomes the weighted mean over the kernel that its level selects.
//
// The means come from the context's sum tables alone; `src` supplies only what stays sharp. Where the block flags call
// eight neighbouring levels flat, each four of them take the level of their first. All of `dst` is written.
#pragma once

#include "bokeh/levels/level_tables.h"
#include "bokeh/vozirev_context.h"

namespace zeph {

/// At the work size, also for the chroma, which reads them at twice its own position.
struct GatherLevels {
  ConstView<uint8_t> levels;
  ConstView<uint8_t> blockFlags;
};

/// Interpolates toward the next kernel by the table's fraction, or from the source toward the first one.
void Vozirev_GatherDiscUnmasked(const VozirevContext& ctx, GatherLevels map, const KernelLevelTable& table,
                                ConstView<uint8_t> src, View<uint8_t> dst);

/// Interpolates only where `blendMask` is not 0, and in flat blocks never from the source.
void Vozirev_GatherDisc(const VozirevContext& ctx, GatherLevels map, const KernelLevelTable& table,
                        ConstView<uint8_t> blendMask, ConstView<uint8_t> src, View<uint8_t> dst);

/// Does not interpolate.
void Vozirev_GatherDiscStepped(const VozirevContext& ctx, GatherLevels map, const KernelIndexTable& index,
                               ConstView<uint8_t> src, View<uint8_t> dst);

/// Does not interpolate. Chroma means are rounded, where luma means are truncated.
void Vozirev_GatherDiscChroma(const VozirevContext& ctx, GatherLevels map, const KernelIndexTable& index,
                              ConstView<Pixel2> src, View<Pixel2> dst);

}  // namespace zeph
