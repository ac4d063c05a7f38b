// Where the depth camera can be trusted. All planes are of one size, and the only failure is PERR_NO_MEMORY.
#pragma once

#include "base/task_pool.h"
#include "base/view.h"

namespace zeph {

/// 255 where the codes are even within a surface of the guide, falling to 0 with their variance; 0 without depth.
Result Stereo_DepthConfidence(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> depthCodes, ConstView<uint8_t> guide,
                              View<uint8_t> confidence);

/// 127 on large saturated patches of low confidence and on what adjoins them at a similar depth; else 255.
Result Stereo_IrSaturationMask(TaskPool* pool, ConstView<uint8_t> depthCodes, ConstView<uint8_t> ir,
                               ConstView<uint8_t> confidenceCodes, View<uint8_t> mask);

/// 255 within about eight pixels of where the squared steps to the right and downward add up to `threshold`; else 0.
Result Stereo_DepthEdgeMask(TaskPool* pool, ConstView<uint8_t> depthCodes, View<uint8_t> edges, int threshold);

}  // namespace zeph
