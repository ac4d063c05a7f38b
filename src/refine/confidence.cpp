// The last corrections before the solve, which touch only the confidences.
#include "base/vectorised.h"
#include "refine/common/map_tools.h"
#include "refine/refine.h"

namespace zeph {
namespace {

constexpr double kMaxSmallFaceShare = 0.18;  // of the map's longer side

bool HasOnlySmallFaces(const FaceBoxList& faces, int longerSide) {
  return !faces.empty() && std::ranges::none_of(faces.boxes(), [&](const Rect& face) {
    const int64_t extent = std::max(int64_t{face.right} - face.left, int64_t{face.bottom} - face.top);
    return static_cast<double>(extent) / longerSide > kMaxSmallFaceShare;
  });
}

ZEPH_VECTORISED void RaiseZeros(int32_t* row, int width) {
  for (int x = 0; x < width; ++x) row[x] = row[x] == 0 ? kNoConfidence : row[x];
}

}  // namespace

void DispRefine_AttenuateCorners(View<int32_t> confidence, const FaceBoxList& faces, bool onlyForSmallFaces) {
  const int width = confidence.width, height = confidence.height, longerSide = std::max(width, height);
  if (confidence.empty() || (onlyForSmallFaces && !HasOnlySmallFaces(faces, longerSide))) return;

  // The fade is linear in the squared radius, and ends a quarter of the way from the circle to the corners.
  const auto square = [](int64_t value) { return value * value; };
  const int64_t circle = square(longerSide) / 4, fade = ((square(width) + square(height)) / 4 - circle) / 4;
  const auto attenuate = [&](int x, int y) {
    const int64_t beyond = square(x - width / 2) + square(y - height / 2) - circle;
    if (beyond <= 0) return;
    const int64_t faded = DivideOrZero(confidence.at(x, y) * std::max<int64_t>(fade - beyond, 0), fade);
    confidence.at(x, y) = std::max(static_cast<int32_t>(faded), kNoConfidence);
  };

  // Only the two strips outside the central square are touched.
  const int strip = std::abs(width - height) / 2;
  const bool landscape = width > height;
  DispRefine_ForEachPixel(landscape ? Rect{0, 0, strip, height} : Rect{0, 0, width, strip}, attenuate);
  DispRefine_ForEachPixel(landscape ? Rect{width - strip, 0, width, height} : Rect{0, height - strip, width, height},
                          attenuate);
}

void DispRefine_FixZeroWeights(View<int32_t> confidence) {
  for (int y = 0; y < confidence.height; ++y) RaiseZeros(confidence.row(y), confidence.width);
}

}  // namespace zeph
