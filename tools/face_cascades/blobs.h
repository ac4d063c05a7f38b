// Writes cascades in the forms that detect/face/cascades.h describes.
#pragma once

#include "detect/face/cascades.h"
#include "face_cascades/haar.h"

namespace zeph::face {

using Blob = std::vector<uint8_t>;

/// With `mirrored`, the blob that is loaded with the plain one as its partner. Throws for a feature of no known kind.
Blob VerificationBlob(const HaarCascade& cascade, bool mirrored);

/// A stage that passes when the first point's mean less the second's gets a positive vote.
struct ScanStage {
  std::array<VFD_Granule, 2> points;
  Decision decision;
};

Blob ScanBlob(const std::vector<ScanStage>& stages, bool mirrored);

}  // namespace zeph::face
