/*
 * Builds and weights a map of the person in focus from blur levels, colour, luma and a portrait
 * mask. Without a mask, a ramp over the levels is guided by the colour and then faded where the
 * levels are high. With one, Vozirev_PrepareSegMaps must run first, since its grown mask and band
 * feed the weighting, and the grown mask also feeds the gating and the level blend. The last two
 * functions go the other way and correct the levels inside a rectangle. Temporary planes belong to
 * the call that allocates them, and the first failure is returned at once, possibly with outputs
 * partly written.
 */
#include "bokeh/levels/subject_map.h"

#include <cmath>

#include "bokeh/frame.h"
#include "bokeh/levels/level_planes.h"
#include "bokeh/levels/level_tables.h"
#include "engine/image/blend.h"
#include "engine/image/edges.h"
#include "engine/image/filters/guided_filter.h"
#include "engine/image/mask_ops.h"
#include "engine/image/mat_views.h"
#include "engine/image/morphology.h"
#include "engine/image/percentile_range.h"
#include "engine/image/pointwise.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

constexpr int kLeastEdgeStrength = 8;
constexpr int kEdgeStrengthLimit = 48;
constexpr int kPresenceThreshold = 5;
constexpr double kMaskRampStretch = 2.65625;  // a mask value of 96 is certain

int ShorterSide(Size size) { return std::min(size.width, size.height); }

/// 255 up to an eighth of the 98th percentile of `levels`, 0 from half of it on.
LevelLookup InFocusWeights(ConstView<uint8_t> levels) {
  const int high = ImageMat_HistPercentileRange(levels, 20).high;
  const int sharp = high / 8, blurred = high / 2;
  LevelLookup weights{};
  // The loop runs only if `blurred` is above 0, and then it exceeds `sharp`, so the divisor is
  // positive. With a high level of 160 the ends are 20 and 80, and level 50 gets 255 - 127 = 128.
  // A high level of 0 or 1 leaves every weight 0.
  for (int level = 0; level < blurred; ++level)
    weights[level] = static_cast<uint8_t>(255 - std::max(level - sharp, 0) * 255 / (blurred - sharp));
  return weights;
}

/// A logistic curve through (128, 128).
LevelLookup MaskContrastCurve() {
  LevelLookup curve;
  for (int i = 0; i < 256; ++i) {
    // Steepens the mask around its middle: 96 falls to about 30 and 160 rises to about 225.
    const float x = static_cast<float>(16 * i - 2048) / 255;
    curve[i] = SaturateCast<uint8_t>(255 / (1 + std::exp(-x)) + 0.5);
  }
  return curve;
}

/// 0.4 for small faces and none, up to 1 for a face of a third of the map's shorter side.
float FaceFactor(std::span<const Rect> faces, Size map) {
  int64_t largest = 0;
  for (const Rect& face : faces)
    largest = std::max({largest, int64_t{face.right} - face.left, int64_t{face.bottom} - face.top});
  // With a shorter side of 480, a face 80 pixels long gives 240 / 480 = 0.5, and one of 160
  // reaches 1. The sides are subtracted in 64 bits so that extreme coordinates cannot overflow.
  return Clamp(static_cast<float>(3 * largest) / static_cast<float>(std::max(ShorterSide(map), 1)), 0.4f, 1.0f);
}

/// The pixels that the sure part of the mask reaches within `radius`, less the mask with its gaps closed.
Result FindRing(TaskPool* pool, ConstView<uint8_t> portrait, int radius, int threshold, View<uint8_t> ring) {
  Plane<uint8_t> core, closed;
  RETURN_IF_FAILED(LevelPlanes_Allocate(portrait.size(), nullptr, core, closed));
  LevelPlanes_Lookup(pool, portrait, core, MaskContrastCurve());
  RETURN_IF_FAILED(ImageMat_DilateRect7(pool, core, ring));
  // Dilation followed by erosion closes small holes in the mask, so that they do not count as
  // outside the person below. `ring` is only a scratch plane up to here.
  RETURN_IF_FAILED(ImageMat_ErodeRect7(pool, ring, closed));

  // The curve passes 128 at 128, so this keeps the original mask values from 128 on and clears the
  // rest.
  const auto keepSure = [](int contrasted, int mask) { return contrasted >= 128 ? mask : 0; };
  Pointwise_Apply(pool, core.size(), core, keepSure, core.view(), portrait);
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, core, ring, radius));
  // `reach` is a local mean, so a higher threshold keeps the ring closer to the sure part of the
  // mask.
  const auto justOutside = [=](int reach, int inside) { return reach > threshold && inside < 17 ? 255 : 0; };
  Pointwise_Apply(pool, ring.size(), ring, justOutside, ring, closed.view());
  return POK;
}

/// The local mean of the luma's edges, counting them only where the subject is doubtful.
Result MeasureEdgeDensity(TaskPool* pool, ConstView<uint8_t> luma, ConstView<uint8_t> grown, ConstView<uint8_t> inFocus,
                          View<uint8_t> density) {
  Plane<uint8_t> smooth, edges;
  RETURN_IF_FAILED(LevelPlanes_Allocate(luma.size(), nullptr, smooth, edges));
  RETURN_IF_FAILED(ImgPlane_GaussianBlur7U8(pool, luma, smooth));
  ImgPlane_SobelXThreshold(pool, smooth, edges, kLeastEdgeStrength, kEdgeStrengthLimit);
  ImgPlane_SobelYThreshold(pool, smooth, density, kLeastEdgeStrength, kEdgeStrengthLimit);
  ImageMat_MaxInPlace(pool, edges, density);

  const auto doubtfulEdge = [](int edge, int mask, int focus) {
    // Where the mask is faint, it scales the focus down as a certainty: mask 8 and focus 128 give
    // 64, and an edge of 200 counts as 149. With mask 0 it counts almost in full, and with focus
    // 255 not at all. At mask 16 both forms agree.
    const int certainty = mask < 16 && focus < 196 ? (mask * focus) >> 4 : focus;
    return (edge * (255 - certainty) + 128) >> 8;
  };
  Pointwise_Apply(pool, edges.size(), edges, doubtfulEdge, edges.view(), grown, inFocus);
  const int reach = static_cast<int>(0.00625 * ShorterSide(luma.size()));
  return ImgPlane_BoxMeanU8(pool, edges, density, std::max(2 * reach + 1, 5));
}

}  // namespace

Result Vozirev_GuideByColour(TaskPool* pool, ConstView<uint8_t> weight, ConstView<Pixel3> colour,
                             View<uint8_t> subject) {
  // The radius follows the size of the view: a shorter side of 480 gives 5.
  const GuidedFilterParam param{.radius = Clamp(static_cast<int>(0.011 * ShorterSide(weight.size())), 3, 7),
                                .eps = 6.5025f,
                                .mode = GUIDED_FILTER_FAST,
                                .subsample = 2};
  PlaneImage guide{}, src{}, dst{};
  PlaneImage_InitBGR24(guide, colour);
  PlaneImage_InitGray(src, weight);
  PlaneImage_InitGray(dst, subject);
  return GuidedFilter_Run(nullptr, pool, guide, src, dst, param);
}

Result Vozirev_AttenuateByLevel(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> subject) {
  Plane<uint8_t> inFocus;
  RETURN_IF_FAILED(inFocus.allocate(levels.size()));
  // The erosion gives each pixel the lowest level around it, so focus reaches one pixel outward
  // and the outline of a sharp area is not faded. The weights themselves come from the levels
  // before erosion.
  RETURN_IF_FAILED(ImgPlane_Erode3x3(pool, levels, inFocus));
  LevelPlanes_Lookup(pool, inFocus, inFocus, InFocusWeights(levels));
  // Shifting by 8 divides by 256, so even 255 with full weight ends at 254.
  const auto attenuate = [](int value, int weight) { return (value * weight) >> 8; };
  Pointwise_Apply(pool, subject.size(), subject, attenuate, subject, inFocus.view());
  return POK;
}

Result Vozirev_GuidedSubjectMap(TaskPool* pool, ConstView<uint8_t> levels, View<uint8_t> subject,
                                ConstView<Pixel3> colour, int low, int span) {
  Plane<uint8_t> ramp;
  RETURN_IF_FAILED(ramp.allocate(levels.size()));
  Vozirev_LevelRampPool(pool, levels, ramp, low, span);
  RETURN_IF_FAILED(Vozirev_GuideByColour(pool, ramp, colour, subject));
  // Attenuating after the guided filter also fades whatever weight the filter has carried into
  // blurred areas.
  return Vozirev_AttenuateByLevel(pool, levels, subject);
}

Result Vozirev_PrepareSegMaps(TaskPool* pool, ConstView<uint8_t> portrait, View<uint8_t> grown, View<uint8_t> band,
                              std::span<const Rect> faces, Size map) {
  const int reach = static_cast<int>(std::min(0.05 * ShorterSide(portrait.size()) + 0.5, 10.0));
  const int softness = std::max(reach >> 1, 1);
  // Only the ratio of face to map is used, so the mask may have another size than the map.
  const float factor = FaceFactor(faces, map);
  const int ringRadius = std::max(static_cast<int>(static_cast<float>(reach) * factor + 0.5), 1);
  // A larger face widens the ring in two ways, by a greater radius and by a lower threshold. For a
  // mask with a shorter side of 160, reach is 8 and softness 4: factor 0.5 gives radius 4 and
  // threshold 12, factor 1 gives 8 and 6.
  const int ringThreshold = static_cast<int>(static_cast<float>(reach + softness) / (2 * factor));

  Plane<uint8_t> ring;
  RETURN_IF_FAILED(ring.allocate(portrait.size()));
  RETURN_IF_FAILED(FindRing(pool, portrait, ringRadius, ringThreshold, ring));
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, ring, band, softness));

  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, portrait, grown, (reach + softness) >> 1));
  // The maximum restores what the mean took from the mask near its edge, so growing never lowers a
  // value. The blend then takes the grown values only as far as the band allows.
  ImageMat_MaxInPlace(pool, grown, portrait);
  ImageMat_BlendByMask(pool, portrait, grown, grown, band);
  return POK;
}

Result Vozirev_PasteResized(TaskPool* pool, View<uint8_t> dst, ConstView<uint8_t> src, const Rect& rect) {
  View_Fill(dst, 0);
  // A rectangle that cannot be used is not an error: `dst` stays all 0 and the caller gets POK.
  if (Rect_IsEmpty(rect) || !Rect_IsInside(rect, dst.size())) return POK;
  return Vozirev_ResizeBilinear(pool, nullptr, src, dst.crop(rect));
}

Result Vozirev_WeightSubjectMap(TaskPool* pool, ConstView<uint8_t> levels, ConstView<uint8_t> grown,
                                ConstView<uint8_t> band, ConstView<uint8_t> luma, View<uint8_t> subject) {
  Plane<uint8_t> inFocus, density, person;
  RETURN_IF_FAILED(LevelPlanes_Allocate(levels.size(), nullptr, inFocus, density, person));
  // `density` serves as scratch here and gets its real content from MeasureEdgeDensity. Averaging
  // before the erosion keeps a single low level from passing for focus.
  RETURN_IF_FAILED(ImgPlane_BoxMeanU8(pool, levels, density, 1));
  RETURN_IF_FAILED(ImgPlane_Erode3x3(pool, density, inFocus));
  LevelPlanes_Lookup(pool, inFocus, inFocus, InFocusWeights(levels));
  RETURN_IF_FAILED(MeasureEdgeDensity(pool, luma, grown, inFocus, density));

  LevelLookup maskRamp = LevelLookup_LogRamp(kMaskRampStretch);
  // A pixel without any mask is treated like one with the faintest mask value.
  maskRamp[0] = maskRamp[1];
  LevelPlanes_Lookup(pool, grown, person, maskRamp);

  const auto weigh = [](int value, int focus, int edges, int inPerson, int inBand) {
    // Edge densities up to 16 count as flat (255), 24 gives 128, and from 32 on the ground is not
    // flat at all (0).
    const int flat = std::min(512 - 16 * Clamp(edges, 16, 32), 255);
    const int flatPerson = (inPerson * flat) >> 8;
    // The band moves the result from `flatPerson` to the whole of `flat`, which it reaches at 32.
    // With flat 128, flatPerson 64 and band 16 this is 96; a focus of 40 then loses the maximum,
    // and a value of 200 becomes 75.
    const int vouched = ((flat - flatPerson) * std::min(inBand, 32) + 32 * flatPerson) >> 5;
    return (std::max(vouched, focus) * value) >> 8;
  };
  Pointwise_Apply(pool, subject.size(), subject, weigh, subject, inFocus.view(), density.view(), person.view(), band);
  return POK;
}

Result Vozirev_SegPresenceMask(TaskPool* pool, View<uint8_t> dst, ConstView<uint8_t> grown) {
  RETURN_IF_FAILED(ImageMat_DilateRect5(pool, grown, dst));
  // Values up to 5 count as nothing, which keeps faint remains of the mask from opening the gate.
  ImageMat_ThresholdAbove(pool, dst, dst, kPresenceThreshold);
  return POK;
}

Result Vozirev_GateBySegMap(TaskPool* pool, View<uint8_t> subject, ConstView<uint8_t> grown) {
  Plane<uint8_t> presence;
  RETURN_IF_FAILED(presence.allocate(grown.size()));
  RETURN_IF_FAILED(Vozirev_SegPresenceMask(pool, presence, grown));
  // Where the presence is 255, values up to 128 pass unchanged and higher ones lose 1; where it is
  // 0, the result is 0.
  const auto gate = [](int value, int present) { return (value * present + 128) >> 8; };
  Pointwise_Apply(pool, subject.size(), subject, gate, subject, presence.view());
  return POK;
}

Result Vozirev_DilateLevelsInRect(TaskPool* pool, View<uint8_t> levels, ConstView<uint8_t> original, const Rect& rect) {
  // Reading from `original` keeps overlapping rectangles from spreading the blur twice, provided
  // the caller passes levels that earlier calls have not changed.
  return ImageMat_DilateRect5(pool, original.crop(rect), levels.crop(rect));
}

Result Vozirev_BlendLevelsBySeg(TaskPool* pool, View<uint8_t> levels, ConstView<uint8_t> original,
                                View<uint8_t> accepted, ConstView<uint8_t> grown, const Rect& rect) {
  const View<uint8_t> body = levels.crop(rect), presence = accepted.crop(rect);
  Plane<uint8_t> eroded, spread;
  RETURN_IF_FAILED(LevelPlanes_Allocate(body.size(), nullptr, eroded, spread));
  RETURN_IF_FAILED(Vozirev_SegPresenceMask(pool, presence, grown.crop(rect)));
  // Eroding by one pixel before dilating by two leaves a net spread of one, and high spots
  // narrower than three pixels vanish first. `accepted` is written only inside `rect`.
  RETURN_IF_FAILED(ImgPlane_Erode3x3(pool, original.crop(rect), eroded));
  RETURN_IF_FAILED(ImageMat_DilateRect5(pool, eroded, spread));
  ImageMat_BlendByMask(pool, body, spread, body, presence);
  return POK;
}

}  // namespace zeph
