// The weight that the matcher gives each disparity, and that the refinement's solve reads.
#pragma once

#include <cstdint>

namespace zeph {

/// Confidences are Q14.
inline constexpr int32_t kFullConfidence = 16384;

}  // namespace zeph
