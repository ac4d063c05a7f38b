// The boosted cascades that classify 20 x 20 windows, and their stored forms.
//
// A blob is little-endian: four words (size, stages, window width and height), then the stages.
//   Stage of A: the feature count, the counts of the 11 kinds, the threshold; the features (rectangles of 4 bytes,
//     8192 less the bias, the scale); the tables of kinds 0 and 4; those of the other kinds, which a mirror lacks.
//   Stage of B: the feature count, the threshold, the counts of features with 2, 4, 6 and 8 points; the 16-bit points;
//     then, except in a mirror, each feature's bias and scale, and the tables.
#pragma once

#include <optional>

#include "base/owners.h"

namespace zeph {

inline constexpr int kFaceWindow = 20;
inline constexpr int kFaceTableBins = 48;
inline constexpr int kFaceFeatureKinds = 11;
inline constexpr int32_t kFaceBiasOrigin = 8192;

/// The kinds of feature whose sign a mirror changes, so that it needs tables of its own.
constexpr bool VFD_HasOwnTable(int kind) { return kind == 0 || kind == 4; }

/// Turns a feature's value into a vote.
struct VFD_WeakRule {
  int32_t bias = 0;
  int32_t scale = 0;
  const uint8_t* table = nullptr;  ///< kFaceTableBins 16-bit votes, in a blob
};

struct VFD_Box {
  uint8_t x, y, w, h;
};

/// The weighted sum of the inner boxes (the third is empty but in kind 4) less that of the first.
struct VFD_HaarFeature {
  int kind = 0;
  std::array<VFD_Box, 3> boxes{};
  VFD_WeakRule rule;
};

/// The mean of the square of side 2^level at (x, y).
struct VFD_Granule {
  uint8_t x, y, level;
};

/// The sum of the first half of the points less that of the second.
struct VFD_GranuleFeature {
  int count = 0;
  std::array<VFD_Granule, 8> points{};
  VFD_WeakRule rule;
};

template <typename Feature>
struct VFD_Stage {
  int32_t threshold = 0;
  Vector<Feature> features;
};

using VFD_StageA = VFD_Stage<VFD_HaarFeature>;
using VFD_StageB = VFD_Stage<VFD_GranuleFeature>;

using VFD_CascadeA = Vector<VFD_StageA>;  ///< verifies a face
using VFD_CascadeB = Vector<VFD_StageB>;  ///< scans the pyramid

/// A mirror is given its partner, whose tables it shares. The values in a blob are trusted; nothing comes back if it
/// has the wrong length. Throws std::bad_alloc.
std::optional<VFD_CascadeA> VFD_LoadCascadeA(const VFD_CascadeA* partner, std::span<const uint8_t> blob);
std::optional<VFD_CascadeB> VFD_LoadCascadeB(const VFD_CascadeB* partner, std::span<const uint8_t> blob);

}  // namespace zeph
