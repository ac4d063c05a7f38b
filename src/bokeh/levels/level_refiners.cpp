/*
 * Adjusts the levels around faces that are in focus, and writes the subject map and the subject
 * region mask of the context. Four entry points share one path and differ by two flags. That path
 * copies the levels and clears the outputs, then takes the faces one by one: a face that passes
 * the tests gets an outline in the subject map, and its body is marked as accepted. Only after the
 * last face are the levels smoothed under the marks and the marks scaled to the region mask.
 */
#include "bokeh/levels/level_refiners.h"

#include "base/numeric.h"
#include "bokeh/levels/level_planes.h"
#include "bokeh/levels/subject_map.h"
#include "bokeh/levels/subject_tests.h"
#include "engine/image/blend.h"
#include "engine/image/mask_ops.h"
#include "engine/image/percentile_range.h"
#include "engine/image/smoothing.h"

namespace zeph {
namespace {

// twoLayer takes the in-focus ramp from the two-layer level tables; byPortrait adds the portrait
// mask to the evidence of the levels.
struct LevelRefiner {
  bool twoLayer = false;
  bool byPortrait = false;
};

/// The state of one refiner call. All planes have the map size.
struct Refinement {
  VozirevContext& ctx;
  LevelRefiner variant;
  View<uint8_t> levels;
  Plane<uint8_t> original{};  ///< the levels before any face was handled
  Plane<uint8_t> accepted{};  ///< 255 on the bodies of accepted faces

  // Only when the portrait mask is consulted.
  Plane<uint8_t> portrait{};
  Plane<uint8_t> grown{};
  Plane<uint8_t> band{};

  /// The thresholds are counted in these steps, which differ from the kernels' where those are few or many.
  int stepCount() const { return Clamp(ctx.fullSize.count(), 7, 25); }
  float step() const { return Vozirev_LevelRange(ctx).step(stepCount()); }
  int rampSpan() const { return SaturateCast<int>(step() + 0.5); }

  /// The depth-of-field mode outlines the subject by a threshold, and leaves the levels alone.
  bool cutsHard() const { return !variant.twoLayer && !variant.byPortrait && ctx.fDOFValue > kNegligibleDofAmount; }
};

/// The views of one face, at its margin rectangle.
struct Person {
  Rect body;
  Rect margin;
  ConstView<uint8_t> levels;
  ConstView<Pixel3> colour;
  View<uint8_t> subject;
};

// The views share the storage of the job and the context, so writing the subject view fills the
// context's subject map. faceOrientations is indexed like faceRects and must be as long.
Person PersonAround(const Refinement& job, size_t face) {
  const VozirevContext& ctx = job.ctx;
  const auto [body, margin] = Vozirev_FaceBodyRects(ctx.faceRects[face], ctx.faceOrientations[face], job.levels.size());
  return {body, margin, job.original.crop(margin), ctx.mapSizeColor.crop(margin), ctx.subjectMap.crop(margin)};
}

Result PastePortrait(Refinement& job) {
  const VozirevContext& ctx = job.ctx;
  const ConstView<uint8_t> mask = ctx.portraitMask->view();
  const Rect rect = ctx.portraitRect ? *ctx.portraitRect : Rect{};
  Plane<uint8_t> grown, band;
  RETURN_IF_FAILED(LevelPlanes_Allocate(mask.size(), nullptr, grown, band));
  RETURN_IF_FAILED(LevelPlanes_Allocate(job.levels.size(), ctx.memory(), job.portrait, job.grown, job.band));
  // grown and band are made at the mask's own size, and only then pasted into the planes of the
  // map size.
  RETURN_IF_FAILED(Vozirev_PrepareSegMaps(ctx.pool, mask, grown, band, ctx.faceRects, job.levels.size()));
  RETURN_IF_FAILED(Vozirev_PasteResized(ctx.pool, job.portrait, mask, rect));
  RETURN_IF_FAILED(Vozirev_PasteResized(ctx.pool, job.grown, grown, rect));
  return Vozirev_PasteResized(ctx.pool, job.band, band, rect);
}

/// Between two and three steps above the focus: the more, the stronger the blur around the person.
int TightThreshold(const Refinement& job, const Person& person) {
  const int highest = ImageMat_HistPercentileRange(person.levels, 0).high;
  // For a highest level of 200 this is 200 - 20 - 30 = 150, and at 25 steps the local step is 6.
  // With an in-focus level of 10 and a global step of 8 the result is 10 + 18 = 28, within the
  // limits 26 and 34.
  const int localRange = highest - highest / 10 - static_cast<int>(highest * 1.5 / 10.0);
  const float localStep = static_cast<float>(localRange) / static_cast<float>(job.stepCount());
  const auto above = [&](float levels) { return SaturateCast<int>(levels + static_cast<float>(job.ctx.inFocusLevel)); };
  return Clamp(above(3 * localStep), above(2 * job.step()), above(3 * job.step()));
}

bool IsCompactSubject(const Refinement& job, const Person& person) {
  const float range = job.step() * static_cast<float>(job.stepCount());
  // A range of 180 above an in-focus level of 10 gives 82, or 90 when the portrait mask is
  // consulted.
  const int looseThreshold = SaturateCast<int>(job.ctx.inFocusLevel + range / (job.variant.byPortrait ? 2.25 : 2.5));
  return Vozirev_IsSingleSubject(job.ctx.pool, person.levels, looseThreshold) &&
         Vozirev_HasFewThinParts(job.ctx.pool, person.levels, TightThreshold(job, person));
}

/// 255 where the render path leaves a pixel sharp, falling to 0 where it reaches its first disc.
Result BuildInFocusRamp(const Refinement& job, const Person& person, Plane<uint8_t>& ramp) {
  const VozirevContext& ctx = job.ctx;
  RETURN_IF_FAILED(ramp.allocate(person.levels.size(), ctx.memory()));
  if (job.variant.twoLayer) {
    const BlurLevelRange range = Vozirev_LevelRange(ctx);
    const TwoLayerLevelTable table =
        Vozirev_BuildLevelTablesTP(range, ctx.fullSize.count(), true, range.step(ctx.fullSize.layerDiameterA / 2),
                                   range.step(ctx.fullSize.layerDiameterB / 2));
    Vozirev_LevelRampFromTables(ctx.pool, person.levels, ramp, table, range.top);
  } else {
    Vozirev_LevelRampPool(ctx.pool, person.levels, ramp, ctx.inFocusLevel, job.rampSpan());
  }
  return POK;
}

// The mark decides both where the levels are smoothed at the end and what the region mask holds.
Result AcceptBody(Refinement& job, const Person& person) {
  View_Fill(job.accepted.crop(person.body), 255);
  if (job.cutsHard()) return POK;
  return Vozirev_DilateLevelsInRect(job.ctx.pool, job.levels, job.original, person.body);
}

Result RefineByLevels(Refinement& job, const Person& person) {
  // A face that fails keeps its levels and gets neither outline nor mark; this is not an error.
  if (!IsCompactSubject(job, person)) return POK;
  TaskPool* pool = job.ctx.pool;
  if (job.cutsHard()) {
    // With a step of 8 and an in-focus level of 10 the cut is at 20. The span of 1, where the
    // portrait path passes rampSpan(), makes the transition almost a threshold.
    const int cut = SaturateCast<int>(1.25 * job.step() + job.ctx.inFocusLevel);
    RETURN_IF_FAILED(Vozirev_GuidedSubjectMap(pool, person.levels, person.subject, person.colour, cut, 1));
  } else {
    Plane<uint8_t> ramp;
    RETURN_IF_FAILED(BuildInFocusRamp(job, person, ramp));
    RETURN_IF_FAILED(Vozirev_GuideByColour(pool, ramp, person.colour, person.subject));
    RETURN_IF_FAILED(Vozirev_AttenuateByLevel(pool, person.levels, person.subject));
  }
  return AcceptBody(job, person);
}

/// The grown mask counts as in focus.
Result OutlineWithPortrait(const Refinement& job, const Person& person) {
  TaskPool* pool = job.ctx.pool;
  const ConstView<uint8_t> grown = job.grown.crop(person.margin);
  Plane<uint8_t> ramp;
  RETURN_IF_FAILED(BuildInFocusRamp(job, person, ramp));
  // Done before the colour guidance, so that the outline follows both sources: a ramp of 40 under
  // a mask of 255 becomes 255, while pixels outside the mask keep their ramp.
  ImageMat_MaxInPlace(pool, ramp, grown);
  RETURN_IF_FAILED(Vozirev_GuideByColour(pool, ramp, person.colour, person.subject));
  return Vozirev_WeightSubjectMap(pool, person.levels, grown, job.band.crop(person.margin),
                                  job.ctx.mapSizeLuma.crop(person.margin), person.subject);
}

// Weighs the mask against the levels. If the mask covers something out of focus, the levels alone
// give the outline, or the face is skipped. Otherwise the outline uses both, and the body is
// accepted whole only when the levels can be trusted; if not, the outline is gated by the grown
// mask and the levels are blended by it.
Result RefineByPortrait(Refinement& job, const Person& person) {
  TaskPool* pool = job.ctx.pool;
  const SegAgreement agreement =
      Vozirev_CheckSegAgreement(pool, job.portrait.crop(person.margin), person.levels, TightThreshold(job, person));
  const bool trustsLevels = agreement.agrees() || IsCompactSubject(job, person);

  if (agreement.maskOutOfFocus) {  // the mask takes in something blurred, so it is of no use
    if (!trustsLevels) return POK;
    RETURN_IF_FAILED(Vozirev_GuidedSubjectMap(pool, person.levels, person.subject, person.colour, job.ctx.inFocusLevel,
                                              job.rampSpan()));
    return AcceptBody(job, person);
  }

  RETURN_IF_FAILED(OutlineWithPortrait(job, person));
  if (trustsLevels) return AcceptBody(job, person);
  RETURN_IF_FAILED(Vozirev_GateBySegMap(pool, person.subject, job.grown.crop(person.margin)));
  return Vozirev_BlendLevelsBySeg(pool, job.levels, job.original, job.accepted, job.grown, person.body);
}

Result RefineFaces(Refinement& job) {
  const VozirevContext& ctx = job.ctx;
  const bool byPortrait = job.variant.byPortrait;
  if (ctx.faceRects.empty() || (byPortrait && ctx.lSubjectA)) return POK;
  if (byPortrait) RETURN_IF_FAILED(PastePortrait(job));
  for (size_t face = 0; face < ctx.faceRects.size(); ++face) {
    // The test looks at job.levels, which earlier faces may have changed, whereas the views of a
    // person come from the untouched copy. The order of the faces can therefore matter.
    if (!Vozirev_IsFaceInFocus(job.levels, ctx.faceRects[face], ctx.inFocusLevel, byPortrait ? 0 : ctx.fDOFValue))
      continue;
    const Person person = PersonAround(job, face);
    RETURN_IF_FAILED(byPortrait ? RefineByPortrait(job, person) : RefineByLevels(job, person));
  }
  return POK;
}

/// Even where nothing is smoothed the blend takes place, which lowers levels above 128 by one.
Result SmoothAcceptedLevels(Refinement& job) {
  const bool smooths = !job.cutsHard() && !job.ctx.faceRects.empty();
  // No face needs the original levels any more, so their plane can take the output of the mean.
  const View<uint8_t> smooth = smooths ? job.original.view() : job.levels;
  if (smooths) RETURN_IF_FAILED(ImgPlane_BoxMeanU8(job.ctx.pool, job.levels, smooth, 2));
  ImageMat_BlendByMask(job.ctx.pool, job.levels, smooth, job.levels, job.accepted);
  return POK;
}

Result Refine(VozirevContext& ctx, View<uint8_t> levels, LevelRefiner refiner) {
  Refinement job{ctx, refiner, levels};
  RETURN_IF_FAILED(LevelPlanes_Allocate(levels.size(), ctx.memory(), job.original, job.accepted));
  View_Copy(levels, job.original.view());
  // The new plane comes uninitialised and the subject map may hold earlier contents. Faces write
  // only within their own rectangles, so the rest must be 0 beforehand.
  View_Fill(job.accepted.view(), 0);
  View_Fill(ctx.subjectMap.view(), 0);

  RETURN_IF_FAILED(RefineFaces(job));
  RETURN_IF_FAILED(SmoothAcceptedLevels(job));
  return Vozirev_ScalePlane(ctx.pool, ctx.memory(), job.accepted, ctx.subjectRegionMask);
}

}  // namespace

// The only variant in which cutsHard() can hold, since each of the others sets a flag that
// excludes it.
Result Vozirev_RefineLevels(VozirevContext& ctx, View<uint8_t> levels) { return Refine(ctx, levels, {}); }

Result Vozirev_RefineLevelsTP(VozirevContext& ctx, View<uint8_t> levels) {
  return Refine(ctx, levels, {.twoLayer = true});
}

// ctx.portraitMask must be set when there are faces, because PastePortrait dereferences it without
// a test.
Result Vozirev_RefineLevelsSeg(VozirevContext& ctx, View<uint8_t> levels) {
  return Refine(ctx, levels, {.byPortrait = true});
}

Result Vozirev_RefineLevelsSegTP(VozirevContext& ctx, View<uint8_t> levels) {
  return Refine(ctx, levels, {.twoLayer = true, .byPortrait = true});
}

}  // namespace zeph
