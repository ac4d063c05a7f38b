// The colour and gray pyramids of the multi-scale mode.
#pragma once

#include "stereo/region/region.h"

namespace zeph {

/// Full-range and rounded; the image's format tells how its chroma is sampled. PERR_NO_MEMORY.
Result Stereo_YuvToBgr(TaskPool* pool, const PlaneImage& image, View<Pixel3> bgr);
inline constexpr auto& Stereo_Nv21ToBgr = Stereo_YuvToBgr;
inline constexpr auto& Stereo_Sp420AltToBgr = Stereo_YuvToBgr;

void Stereo_BgrToGray(TaskPool* pool, ConstView<Pixel3> bgr, View<uint8_t> gray);

/// Taps 1 4 6 4 1 each way, rounded once, with replicated borders; but the last column of an even width is never read.
/// `src` is at least 3 wide, and `dst` half its size, rounded down. PERR_NO_MEMORY.
Result Stereo_PyrDownGray(TaskPool* pool, ConstView<uint8_t> src, View<uint8_t> dst);
Result Stereo_PyrDownBgr(TaskPool* pool, ConstView<Pixel3> src, View<Pixel3> dst);

}  // namespace zeph
