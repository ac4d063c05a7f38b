// One band of the guided filter. Rows stream through its steps (window sums, fit, means, enlargement, composition), so
// that no plane of floats is ever stored: recomputing the guide's sums costs less than reading them from memory.
#pragma once

#include "base/box_sum.h"
#include "engine/image/filters/guided_filter.h"
#include "engine/image/filters/guided_resample.h"

namespace zeph {

/// What the bands of one source channel share.
struct GuidedJob {
  std::array<ConstView<uint8_t>, 3> guide;         ///< at full size
  std::array<ConstView<uint8_t>, 3> workingGuide;  ///< at the size of `source`
  ConstView<uint8_t> source;
  std::span<const GuidedTap> columnTaps;  ///< from the working width to the full width
  int radius;                             ///< at the working size
  float eps;
  View<uint8_t> dst;  ///< starts at the channel's byte
  int dstChannels;
  GuidedFilterStore store;
};

/// For a guide of kChannels (1 or 3) planes.
template <int kChannels>
class GuidedBand {
 public:
  /// Takes all the memory that run() needs for jobs of these sizes.
  [[nodiscard]] Result allocate(const GuidedJob& job, MemMgr* memory);

  /// Writes `rows` of the destination.
  void run(const GuidedJob& job, RowRange rows);

 private:
  static constexpr int kPairs = kChannels * (kChannels + 1) / 2;
  static constexpr int kTerms = kChannels + 1;  ///< a slope per guide channel, then the offset

  void fitRow(const GuidedJob& job, int y, bool first);
  void averageRow(const GuidedJob& job, int y, bool first);
  float* fitted(int term, int y) const { return fitted_[term].row(y % fitted_[term].height); }

  BoxSum<uint32_t> sourceSums_;
  std::array<BoxSum<uint32_t>, kChannels> guideSums_;
  std::array<BoxSum<uint32_t>, kChannels> crossSums_;
  std::array<BoxSum<uint32_t>, kPairs> pairSums_;
  std::array<BoxSum<float>, kTerms> termSums_;
  std::array<Plane<float>, kTerms> fitted_;    ///< rings over the rows of a window, and the one that has just left it
  std::array<Plane<float>, kTerms> averaged_;  ///< rings of two rows, at full width
  Buffer<float> row_;
  int nextFitRow_ = 0;
};

}  // namespace zeph
