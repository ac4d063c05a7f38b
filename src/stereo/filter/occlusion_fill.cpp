/*
 * Walks each row from one stretch of valid disparities to the next and fills the occluded runs
 * between them when their width fits the geometry. An occlusion should be as wide as the disparity
 * step beside it, once that step is scaled to working columns. Other markers are left as they are,
 * and so are runs of an unlikely width.
 */
#include "stereo/filter/occlusion_fill.h"

#include <cmath>

namespace zeph {
namespace {

constexpr uint16_t kLeftEdgeConfidence = 2048;
constexpr int kSmallestOccludingJump = 3;  // pixels

struct OcclusionRow {
  int16_t* disparity;
  uint16_t* confidence;
  int end;
  int minDisparity;
  float scale;
  bool truncatesWidth;  // the full frame rounds an occlusion's expected width down; row ranges do not

  // The search minimum itself counts as invalid here, like the markers below it.
  bool isValid(int x) const { return disparity[x] > Disparity_ToQ4(minDisparity); }
  bool isOccluded(int x) const { return disparity[x] == Disparity_Marker(minDisparity, DisparityMarker::kOccluded); }
  int pixelsAt(int x) const { return Disparity_ToPixels(disparity[x]); }

  template <typename Test>
  int skipWhile(int x, const Test& test) const {
    while (x < end && test(x)) ++x;
    return x;
  }
  int nextValid(int x) const {
    return skipWhile(x, [this](int i) { return !isValid(i); });
  }

  void fillLeftEdge(int first, int firstValid) const {
    const float expectedWidth = static_cast<float>(pixelsAt(firstValid)) * scale;
    if (std::abs(expectedWidth - static_cast<float>(firstValid - first)) >= 2.0f) return;
    for (int x = first; x < firstValid; ++x) {
      if (!isOccluded(x)) continue;
      disparity[x] = disparity[firstValid];
      confidence[x] = kLeftEdgeConfidence;
    }
  }

  /// Between two valid pixels.
  void fillGap(int before, int after, uint16_t gapConfidence) const {
    // Only a rise is filled, and with the smaller disparity before it, the farther surface. From
    // 10 to 20 pixels at a scale of 0.5 the expected width is 5, so runs of 3 to 7 pixels are
    // filled.
    const int jump = pixelsAt(after) - pixelsAt(before);
    if (jump < kSmallestOccludingJump) return;
    const float exactWidth = static_cast<float>(jump) * scale;
    const float expectedWidth = truncatesWidth ? std::trunc(exactWidth) : exactWidth;
    for (int x = before + 1; x < after;) {
      const int runEnd = skipWhile(x, [this](int i) { return isOccluded(i); });
      if (std::abs(expectedWidth - static_cast<float>(runEnd - x)) < 3.0f) {
        std::fill(disparity + x, disparity + runEnd, disparity[before]);
        std::fill(confidence + x, confidence + runEnd, gapConfidence);
      }
      // The pixel at runEnd is known not to be occluded, so it can be skipped; an empty run thus
      // still moves on by one.
      x = runEnd + 1;
    }
  }
};

}  // namespace

void Stereo_FillLeftBorder(TaskPool* pool, const StereoRegion& region, View<int16_t> disparity,
                           View<uint16_t> confidence, int minDisparity, uint16_t gapConfidence, float scale) {
  Stereo_ForEachRow(pool, region, [&](int y, PixelSpan span) {
    const OcclusionRow row{disparity.row(y), confidence.row(y), span.end, minDisparity, scale, !region.isRanged()};
    int valid = row.nextValid(span.first);
    if (valid < span.end) row.fillLeftEdge(span.first, valid);
    while (valid < span.end) {
      const int gap = row.skipWhile(valid, [&](int x) { return row.isValid(x); });
      valid = row.nextValid(gap);
      // The pixel at gap - 1 is valid, because the skip started on a valid one.
      if (valid < span.end) row.fillGap(gap - 1, valid, gapConfidence);
    }
  });
}

}  // namespace zeph
