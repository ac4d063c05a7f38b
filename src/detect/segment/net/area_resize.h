#pragma once

#include "base/owners.h"

namespace zeph {

/// Resizes images of interleaved channels; the views count bytes and are not empty. Each pixel is the mean of the area
/// that it covers, truncated, or rounded for an exact halving. If either side grows, both are interpolated between two
/// neighbours in 11-bit fixed point. PERR_NO_MEMORY.
Result SegResize_Area(MemMgr* memory, ConstView<uint8_t> src, View<uint8_t> dst, int channels);

}  // namespace zeph
