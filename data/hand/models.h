// The hand detector's weights. The build generates their definition; see docs/models.md.
#pragma once

#include <cstddef>

namespace zeph {

/// For each convolution of the detector's net in turn: its filters (by filter, input channel, row, column), then its
/// biases. Batch normalisation is folded in.
inline constexpr size_t kHandDetectorWeightCount = 157742;
extern const float kHandDetectorWeights[kHandDetectorWeightCount];

}  // namespace zeph
