// The coarse-to-fine scheme of the multi-scale denoise, for one chunk of rows. Each level of a small pyramid is
// smoothed with a range-weighted mean, and what that changed (the residual, a signed byte) is added to the next finer
// level.
#pragma once

#include <span>

#include "base/view.h"

namespace zeph {

inline constexpr int kDenoiseMaxLevels = 3;

/// A neighbour's weight by its distance in levels from the centre, which itself weighs 255.
using RangeWeightTable = std::array<uint8_t, 256>;

/// The weights of one level: inside the inner rectangle, and around it.
struct DenoiseLevelWeights {
  RangeWeightTable inner;
  RangeWeightTable border;
};

/// By how many bits the correction is weakened. The map is `scale` times smaller than the plane; empty means nowhere.
struct DenoiseDamping {
  ConstView<uint8_t> map;
  int scale = 1;
  int firstRow = 0;  ///< of the corrected view, within the plane
};

/// Halves with 1-2-1 about the even positions, rounding; `dst` has half the size, rounded up. The first column and row
/// average two source samples, and so do the last, which ignore the last sample of an even length.
void LowLight_PyrDownBinomial(ConstView<uint8_t> src, View<uint8_t> dst);

/// Adds the bilinearly doubled `residual` to `rows` of `plane`, with saturation. In the last pair of columns, and in
/// the last pair of rows of an even plane when `rows` reach its end, the odd one becomes a copy of the even one.
void LowLight_PyrUpAddResidual(View<uint8_t> plane, RowRange rows, ConstView<int8_t> residual,
                               const DenoiseDamping& damping = {});

/// Replaces each pixel of `level` by the residual: the 3 x 3 range-weighted mean of `src`, less that pixel. The
/// outermost pixels always take the border weights. A missing row is replaced by the centre row, a missing column left
/// out.
void LowLight_RangeFilterResidual(ConstView<uint8_t> src, View<uint8_t> level, const Rect& inner,
                                  const DenoiseLevelWeights& weights);

/// Rows of a plane, with margins above and below that are only read.
struct DenoiseChunk {
  View<uint8_t> pixels;  ///< with the margins
  RowRange rows;         ///< to be corrected
  /// What is read in place of the margins, which another thread may be correcting.
  ConstView<uint8_t> above, below;
  Rect inner;
  DenoiseDamping damping;
};

/// The scratch bytes for chunks of up to this size.
size_t LowLight_DenoiseScratchSize(Size chunk, int levels);

/// Corrects the chunk's rows in place, over as many levels as there are weights (the finest first).
void LowLight_DenoiseChunk(const DenoiseChunk& chunk, std::span<const DenoiseLevelWeights> weights, uint8_t* scratch);

}  // namespace zeph
