/*
 * Serialises face classifiers into byte blobs, upright or mirrored. VerificationBlob writes
 * cascades of rectangle stumps, which Normalise first brings to a fixed layout and PutStage groups
 * by kind; ScanBlob writes stages of point features, which PointPair can make from a decision.
 * Both start from Header, append little-endian values through Put and finish with Sized, which
 * needs the complete blob. Mirrored blobs flip the geometry and leave out part of the decision
 * data.
 */
#include "face_cascades/blobs.h"

#include <cmath>

namespace zeph::face {
namespace {

constexpr double kVoteUnit = 4096;

/// With this scale the table's second bin begins where the biased response reaches 2^24.
constexpr int32_t kScale = 1024;

// Chosen so that a response equal to the threshold, in units of 2^-28, reaches exactly 2^24 once
// biased. A threshold of 0.01 becomes 2684355, and the bias 14092861. The rounded product must fit
// 32 bits, so thresholds stay below 8 in size.
int32_t BiasOf(const Decision& decision) { return (1 << 24) - cvRound(std::ldexp(decision.threshold, 28)); }

// Writes the low bytes of each value, lowest first, whatever the machine's byte order: 0x1234 as
// int16_t gives 34 12. Higher bytes are dropped without notice, so values must fit T.
template <typename T>
void Put(Blob& blob, std::initializer_list<int> values) {
  for (const int value : values) {
    for (size_t byte = 0; byte < sizeof(T); ++byte) blob.push_back(static_cast<uint8_t>(value >> 8 * byte));
  }
}

// The table is a step: bin 0 holds the vote below the threshold and the other bins the vote above
// it. A vote of 0.5 is stored as 2048, and votes from 8 upward clamp to 32767.
void PutTable(Blob& blob, const Decision& decision) {
  for (int bin = 0; bin < kFaceTableBins; ++bin) {
    Put<int16_t>(blob, {cv::saturate_cast<int16_t>((bin == 0 ? decision.below : decision.above) * kVoteUnit)});
  }
}

/// The size word is set by Sized once the blob is complete.
Blob Header(size_t stages) {
  Blob blob;
  Put<int32_t>(blob, {0, static_cast<int>(stages), kFaceWindow, kFaceWindow});
  return blob;
}

/// A blob begins with its own length in bytes, which the detector reads past.
Blob Sized(Blob blob) {
  // Overwrites the zero word that Header put first, so the length counts these four bytes too.
  for (size_t byte = 0; byte < sizeof(int32_t); ++byte) blob[byte] = static_cast<uint8_t>(blob.size() >> 8 * byte);
  return blob;
}

/// Brings a stump to the one layout that its kind has, changing its sign if that takes the other half. Returns the
/// kind.
int Normalise(HaarStump& stump) {
  const cv::Rect outer = stump.rects[0];
  const cv::Size part = stump.rects[1].size();
  const int across = outer.width / part.width, down = outer.height / part.height;
  // Three rectangles mean kind 4; otherwise the ratio of outer to part decides. An outer of 12 by
  // 8 with a part of 6 by 8 is two across, hence kind 0.
  const int kind = stump.rects.size() == 3 ? 4 : across == 2 ? 0 : down == 2 ? 1 : across == 3 ? 2 : 3;
  const auto cell = [&](int x, int y) {
    return cv::Rect(outer.tl() + cv::Point(x * part.width, y * part.height), part);
  };
  const auto has = [&](const cv::Rect& rect) { return std::count(stump.rects.begin(), stump.rects.end(), rect) != 0; };

  // The wanted part is the middle third for kinds 2 and 3, and the top left cell for the rest.
  const cv::Rect wanted = cell(kind == 2, kind == 3);
  if (!has(wanted)) {
    if (kind == 2 || kind == 3 || !has(cell(kind != 1, kind == 1)))
      throw std::runtime_error("a feature of no known kind");
    // Taking the other half negates the response, so the threshold changes sign and the two votes
    // swap: 0.02 with votes a and b becomes -0.02 with b and a.
    stump.decision = {-stump.decision.threshold, stump.decision.above, stump.decision.below};
  }
  stump.rects[1] = wanted;
  if (kind == 4) stump.rects[2] = cell(1, 1);
  return kind;
}

void PutStage(Blob& blob, const HaarStage& stage, bool mirrored) {
  std::array<std::vector<HaarStump>, kFaceFeatureKinds> byKind;
  for (HaarStump stump : stage.stumps) {
    // The old right edge becomes the new left one. This must precede Normalise, because flipping a
    // left-right pair moves its part to the other half.
    for (cv::Rect& rect : stump.rects) rect.x = mirrored ? kFaceWindow - rect.br().x : rect.x;
    const int kind = Normalise(stump);
    byKind[kind].push_back(stump);
  }
  Put<int32_t>(blob, {static_cast<int>(stage.stumps.size())});
  for (const auto& stumps : byKind) Put<int32_t>(blob, {static_cast<int>(stumps.size())});
  // The source lets a sum that equals its threshold pass, and each vote was rounded.
  Put<int32_t>(blob, {cvRound(stage.threshold * kVoteUnit - std::sqrt(stage.stumps.size())) - 1});
  for (const auto& stumps : byKind) {
    for (const HaarStump& stump : stumps) {
      for (const cv::Rect& rect : stump.rects) Put<uint8_t>(blob, {rect.x, rect.y, rect.width, rect.height});
      Put<int32_t>(blob, {kFaceBiasOrigin - BiasOf(stump.decision), kScale});
    }
  }
  // Tables of kinds with VFD_HasOwnTable come first, then the others, which a mirrored blob omits.
  // Within a kind they keep the order of the rectangles above.
  for (const bool own : {true, false}) {
    for (int kind = 0; kind < kFaceFeatureKinds; ++kind) {
      if (VFD_HasOwnTable(kind) != own || (mirrored && !own)) continue;
      for (const HaarStump& stump : byKind[kind]) PutTable(blob, stump.decision);
    }
  }
}

}  // namespace

Blob VerificationBlob(const HaarCascade& cascade, bool mirrored) {
  Blob blob = Header(cascade.size());
  for (const HaarStage& stage : cascade) PutStage(blob, stage, mirrored);
  return Sized(std::move(blob));
}

ScanFeature PointPair(const std::array<VFD_Granule, 2>& points, const Decision& decision) {
  ScanFeature feature{{points.begin(), points.end()}, BiasOf(decision), kScale};
  for (int bin = 0; bin < kFaceTableBins; ++bin)
    feature.votes[bin] = cv::saturate_cast<int16_t>((bin == 0 ? decision.below : decision.above) * kVoteUnit);
  return feature;
}

Blob ScanBlob(const std::vector<ScanStage>& stages, bool mirrored) {
  constexpr int kPointCounts[] = {2, 4, 6, 8};
  Blob blob = Header(stages.size());
  for (const ScanStage& stage : stages) {
    // Features are grouped by point count, keeping their order within a group, because the stage
    // stores just four group sizes and no count per feature.
    std::vector<const ScanFeature*> ordered;
    for (const int count : kPointCounts) {
      for (const ScanFeature& feature : stage.features)
        if (std::ssize(feature.points) == count) ordered.push_back(&feature);
    }
    // A feature with another number of points matches no group, so the totals differ.
    if (ordered.size() != stage.features.size()) throw std::runtime_error("a scan feature not of 2, 4, 6 or 8 points");
    Put<int32_t>(blob, {static_cast<int>(ordered.size()), stage.threshold});
    const auto pointsOf = [](const ScanFeature* feature) { return std::ssize(feature->points); };
    for (const int count : kPointCounts)
      Put<int32_t>(blob, {static_cast<int>(std::ranges::count(ordered, count, pointsOf))});
    for (const ScanFeature* feature : ordered) {
      // Packs x into bits 0 to 4, y into bits 5 to 9 and the level above them: (3, 4) at level 1
      // gives 3 + 128 + 1024 = 1155. Mirroring also subtracts the 2^level columns that the point
      // covers, so that x is again its left edge.
      for (const auto [x, y, level] : feature->points)
        Put<uint16_t>(blob, {(mirrored ? kFaceWindow - x - (1 << level) : x) | y << 5 | level << 10});
    }
    // A mirrored stage ends with its points; bias, scale and votes appear in the upright blob
    // alone.
    if (mirrored) continue;
    for (const ScanFeature* feature : ordered) Put<int32_t>(blob, {feature->bias, feature->scale});
    for (const ScanFeature* feature : ordered) {
      for (const int16_t vote : feature->votes) Put<int16_t>(blob, {vote});
    }
  }
  return Sized(std::move(blob));
}

}  // namespace zeph::face
