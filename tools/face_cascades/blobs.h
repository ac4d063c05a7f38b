// Writes cascades in the forms that detect/face/cascades.h describes.
#pragma once

#include "detect/face/cascades.h"
#include "face_cascades/haar.h"

namespace zeph::face {

using Blob = std::vector<uint8_t>;

/// With `mirrored`, the blob that is loaded with the plain one as its partner. Throws for a feature of no known kind.
Blob VerificationBlob(const HaarCascade& cascade, bool mirrored);

/// The means of the first half of the points less those of the second, turned into one of kFaceTableBins votes.
struct ScanFeature {
  std::vector<VFD_Granule> points;  ///< 2, 4, 6 or 8
  int32_t bias = 0;
  int32_t scale = 0;
  std::array<int16_t, kFaceTableBins> votes{};
};

/// Passes when its votes add up to more than the threshold.
struct ScanStage {
  int32_t threshold = 0;
  std::vector<ScanFeature> features;
};

/// A feature of two points that votes `decision.below` or `decision.above`, in units of 4096.
ScanFeature PointPair(const std::array<VFD_Granule, 2>& points, const Decision& decision);

/// Features are stored by their count of points, in a stable order.
Blob ScanBlob(const std::vector<ScanStage>& stages, bool mirrored);

}  // namespace zeph::face
