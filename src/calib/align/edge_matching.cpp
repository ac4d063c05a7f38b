/*
 * Measures how far a depth image is displaced against the colour image, and can move an image by
 * such a shift. The search runs at a matching size derived from the depth size: both images are
 * brought to it, the template is cut smaller by the margin, contours are extracted, and one of the
 * ranked candidates is scaled back to depth pixels. Exceptions and error codes from these steps
 * end as one result.
 */
#include "calib/align/edge_matching.h"

#include <cmath>

#include "base/numeric.h"
#include "calib/align/edge_candidates.h"
#include "calib/align/edge_images.h"

namespace zeph {
namespace {

constexpr int kSmallImageSide = 240;  // up to which an image is enlarged
constexpr int kLargeImageSide = 481;  // from which it is reduced

// These apply to a matching size of kReferenceSide and above, and shrink with it.
constexpr float kReferenceSide = 640;
constexpr float kDistanceLimit = 20;  // pixels
constexpr float kMargin = 30;         // pixels
constexpr float kSamplesPerSide = 10;

/// Pixels, along both axes together, within which two candidates count as the same match.
constexpr int kSameMatchDistance = 4;

/// Depth pixels per matching pixel.
float EdgeMatch_GetWorkScale(Size depth) {
  const int side = std::max(depth.width, depth.height);
  if (side <= kSmallImageSide) return 0.5f;
  // Only divisors that leave no remainder on either side are taken, 2 before 3: 640 by 480 is
  // matched at 320 by 240. Larger images that neither divides are matched at full size.
  for (const int divisor : {2, 3}) {
    if (side >= kLargeImageSide && depth.width % divisor == 0 && depth.height % divisor == 0) return divisor;
  }
  return 1;
}

// A matching size of 320 by 240 halves the values: a distance limit of 10, 5 samples per side and
// a margin of 15.
EdgeMatchParam ParamFor(Size depth, Size matching) {
  const float share = std::min(static_cast<float>(std::max(matching.width, matching.height)) / kReferenceSide, 1.0f);
  return {.distanceLimit = kDistanceLimit * share,
          .samplesPerSide = static_cast<int>(kSamplesPerSide * share),
          .margin = static_cast<int>(kMargin * share),
          .step = std::max(depth.width, depth.height) <= kSmallImageSide ? 2 : 1};
}

/// The cheapest candidate, unless the one whose contours lie closest is a different match and asks for a smaller shift.
const EdgeMatchCandidate& Choose(const Vector<EdgeMatchCandidate>& candidates) {
  // The list must not be empty and must have the cheapest first; the result refers into it.
  const EdgeMatchCandidate& cheapest = candidates.front();
  const EdgeMatchCandidate& closest = *std::ranges::min_element(candidates, {}, &EdgeMatchCandidate::meanDistance);
  const Point a = cheapest.shift, b = closest.shift;
  const bool isSameMatch = std::abs(a.x - b.x) + std::abs(a.y - b.y) < kSameMatchDistance;
  // With the cheapest at (6, 0) and the closest at (1, 1), they are 6 pixels apart and 36 exceeds
  // 2, so the closest wins. Equal lengths go to the cheapest.
  return isSameMatch || a.x * a.x + a.y * a.y <= b.x * b.x + b.y * b.y ? cheapest : closest;
}

// Treats the samples as 16-bit whatever format the image names, working on a copy of the
// descriptor. A null or invalid image gives an empty view.
ConstView<uint16_t> SamplesOf(const PlaneImage* image) {
  if (!image) return {};
  PlaneImage samples = *image;
  samples.u32Format = PIXEL_GRAY16;
  samples = PlaneImage_WithPitches(samples);
  return PlaneImage_IsValid(samples) ? PlaneImage_Plane(samples, 0).as<uint16_t>() : View<uint16_t>{};
}

Result Match(const PlaneImage& color, ConstView<uint16_t> ir, ConstView<uint16_t> depth, EdgeMatchShift& shift,
             int32_t kind) {
  const float scale = EdgeMatch_GetWorkScale(depth.size());
  const Size size{SaturateCast<int>(depth.width / scale), SaturateCast<int>(depth.height / scale)};
  Plane<Pixel3> searched;
  RETURN_IF_FAILED(EdgeMatch_MakeSearchImage(color, size, searched));
  // Comes after the colour image has been prepared, so a failure there leaves the caller's shift
  // alone, while later failures leave it at 0.
  shift.x = shift.y = 0;

  const EdgeMatchParam param = ParamFor(depth.size(), size);
  // At 320 by 240 with a margin of 15 the template is 290 by 210 and can move 15 pixels each way.
  const Rect inner{param.margin, param.margin, size.width - param.margin, size.height - param.margin};
  if (Rect_IsEmpty(inner)) return VSDA_ERR_UNSUPPORTED;
  Plane<uint8_t> source;
  RETURN_IF_FAILED(EdgeMatch_MakeTemplateSource(depth, ir, kind, size, source));

  EdgeMatchSide templateSide, searchSide;
  RETURN_IF_FAILED(EdgeMatch_ExtractTemplateEdges(source.crop(inner), param.distanceLimit, templateSide));
  // The crop removes the column or row added to make the sides even.
  RETURN_IF_FAILED(
      EdgeMatch_ExtractSearchEdges(searched.crop({0, 0, size.width, size.height}), param.distanceLimit, searchSide));
  const Vector<EdgeMatchCandidate> candidates = EdgeMatch_FindCandidates(templateSide, searchSide, param);
  if (candidates.empty()) return VSDA_ERR_UNSUPPORTED;
  const EdgeMatchCandidate& chosen = Choose(candidates);
  shift = {chosen.shift.x * scale, chosen.shift.y * scale, chosen.cost};
  return POK;
}

}  // namespace

Result VSDA_edgeMatching(const PlaneImage* color, const PlaneImage* ir, const PlaneImage* depth, EdgeMatchShift& shift,
                         int32_t kind) {
  const ConstView<uint16_t> samples = SamplesOf(depth);
  if (!color || samples.empty()) return VSDA_ERR_UNSUPPORTED;
  const Result result = CatchAsResult([&] { return Match(*color, SamplesOf(ir), samples, shift, kind); });
  return result == POK ? result : VSDA_ERR_UNSUPPORTED;
}

Result VSDA_translation(ConstView<uint16_t> src, View<uint16_t> dst, float shiftX, float shiftY) {
  if (src.empty() || dst.empty() || !SameSize(src, dst)) return VSDA_ERR_UNSUPPORTED;
  // A shift by a whole side already uncovers everything; clamping to it changes no result and
  // keeps the sums below from overflowing.
  const int dx = Clamp(SaturateCast<int>(shiftX), -src.width, src.width);
  const int dy = Clamp(SaturateCast<int>(shiftY), -src.height, src.height);
  View_Fill(dst, 0);
  // For a width of 640 and a shift of 5, columns 0 to 634 land on 5 to 639; for -5, columns 5 to
  // 639 land on 0 to 634.
  const Rect to = Rect_Clip({dx, dy, src.width + dx, src.height + dy}, dst.size());
  if (!Rect_IsEmpty(to)) View_Copy(src.crop({to.left - dx, to.top - dy, to.right - dx, to.bottom - dy}), dst.crop(to));
  return POK;
}

}  // namespace zeph
