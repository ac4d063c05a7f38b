/*
 * Renders a picture with blur that depends on its disparity map, or copies the source when nothing
 * is to be blurred. VLMZPH_DoVozirev checks the arguments, loads the map and calls Refocus, which
 * picks a blur level, obtains a renderer, configures it, refreshes the highlights, renders and
 * writes the result. The renderer in pVozirevCtx outlives the call and is reused while it fits;
 * the engine's i32Last fields tell whether its highlight maps are still good. RefocusCall carries
 * the values of one call, and its `rendered` flag decides whether the source is copied instead.
 */
#include "engine/drivers/refocus.h"

#include "bokeh/kernels/kernel_lists.h"
#include "bokeh/kernels/shapes.h"
#include "bokeh/levels/level_maps.h"
#include "bokeh/render/render_stages.h"
#include "bokeh/setup.h"
#include "bokeh/spots/highlights.h"
#include "bokeh/spots/mask_stages.h"
#include "engine/drivers/blur_amount.h"
#include "engine/drivers/refocus_map.h"
#include "engine/image/color_convert.h"

namespace zeph {
namespace {

constexpr int kArtBokehSpotA = 3, kArtBokehSpotB = 128;
// Stored in i32LastRenderVariant to say that no valid highlight maps exist. It relies on no real
// render variant being -1.
constexpr int32_t kNoVariant = -1;

// The images are copies with their pitches filled in. Refocus fills in the rest step by step, so
// an early return leaves `rendered` false.
struct RefocusCall {
  const PlaneImage src;
  const PlaneImage dst;
  PercentileRange range{};  ///< of the map
  Point focus{};            ///< in the map
  int level = 0;
  bool rendered = false;
};

/// An unknown format passes: it is for the renderer to refuse.
bool IsDescriptorSound(const PlaneImage& image) {
  // A layout without planes marks an unknown format, of which only the size can be checked.
  if (PixelFormat_GetLayout(image.u32Format).planeCount > 0) return PlaneImage_IsValid(image);
  return image.i32Width > 0 && image.i32Height > 0;
}

int ChooseLevel(EngineContext& engine, const RefocusCall& call, int32_t intensity) {
  const int focusValue = VLMZPH_FocusMedian(engine.pMatDisparity.view(), call.focus);
  const float amount = BlurAmount_Measure(engine, call.range, focusValue);
  // Set before the early return below, so that the depth-of-field value is fresh even when the
  // blur amount is not known.
  if (engine.bDOF) engine.fDOFValue = BlurAmount_DofValue(engine, amount);
  // Without a known amount the choice gets no blur factor, and fBlurAmount keeps its former value.
  // LevelForShallowScene makes the same BlurAmount_IsKnown test and so does not judge by that old
  // value.
  if (!BlurAmount_IsKnown(engine)) return BlurLevel_Choose(engine, intensity, std::nullopt);
  engine.fBlurAmount = amount;
  engine.fBlurFactor = BlurAmount_Factor(engine, amount);
  return BlurLevel_Choose(engine, intensity, engine.fBlurFactor);
}

// Called only while a renderer is being created. Settings that may change from one render to the
// next on a kept renderer belong in ConfigureRender.
void CopyPictureSettings(const EngineContext& engine, VozirevSettings& renderer) {
  renderer.lFullSizeRender = engine.lFullSizeRender != 0;
  renderer.i32VozirevMethod = engine.i32VozirevMethod;
  renderer.i32CapturePolicyFlag = engine.i32CapturePolicyFlag != 0;
  renderer.i32MaxBlurLevel = BlurLevel_Max(engine);
  renderer.bHalfBlur = engine.bHalfBlur != 0;
  renderer.bColorSpot = engine.bColorSpot != 0;
  renderer.i32ZoomEffectFlag = engine.i32ZoomEffectFlag != 0;
  renderer.fBlurGamma = engine.fBlurGamma;
  renderer.i32BlurGain = engine.i32BlurGain;
  renderer.i32BlurCap = engine.i32BlurCap;
  renderer.i32RenderTuneA = engine.i32RenderTuneA;
  renderer.i32RenderTuneB = engine.i32RenderTuneB;
  renderer.lRenderWordA = engine.lRenderWordA != 0;
  renderer.lSubjectA = engine.lSubjectA != 0;
  // The clamp comes before the cast because a negative count would turn into a huge unsigned one
  // and run past the arrays.
  const auto faceCount = static_cast<size_t>(std::clamp(engine.i32FaceNum, 0, kMaxFaces));
  renderer.faceRects = std::span(engine.arcFace).first(faceCount);
  renderer.faceOrientations = std::span(engine.ai32FaceOrient).first(faceCount);
}

/// The engine keeps only a renderer that was set up whole.
Result CreateRenderer(EngineContext& engine, const RefocusCall& call) {
  // The old renderer goes first, so a failure further down leaves the engine with none rather than
  // with one that does not fit.
  engine.pVozirevCtx.reset();
  // The new renderer has no highlight maps yet, and this makes UpdateHighlights build them.
  engine.i32LastRenderVariant = kNoVariant;
  const ConstView<uint8_t> map = engine.pMatDisparity.view();
  // Held locally until every step has succeeded; an early return destroys it.
  Owned<VozirevContext> renderer = MakeOwned<VozirevContext>();
  Vozirev_InitContext(*renderer, engine.pPoolBands.get());
  RETURN_IF_FAILED(Vozirev_SetImages(*renderer, call.src, call.dst));
  CopyPictureSettings(engine, *renderer);
  // The work images come after the source and destination are set, and before the level index map
  // is built.
  RETURN_IF_FAILED(Vozirev_AllocWorkImages(*renderer, map, call.range.low, call.range.high, engine.i32ShineMode));
  if (renderer->rendersSpots()) RETURN_IF_FAILED(Vozirev_BuildReciprocalTable(*renderer));
  RETURN_IF_FAILED(Vozirev_BuildLevelIndexMap(*renderer, map, engine.i32MapScale));
  engine.pVozirevCtx = std::move(renderer);
  EngineLog_Stage("RFIN end \n");
  return POK;
}

/// A renderer serves on as long as its planes are the ones that the call needs.
Result PrepareRenderer(EngineContext& engine, const RefocusCall& call) {
  VozirevContext* kept = engine.pVozirevCtx.get();
  // The null test comes first and guards the dereferences after it. The method is compared because
  // it is copied only at creation, and the map size because the focus point is later looked up in
  // levelIndexMap.
  const bool fits = kept && Vozirev_FitsSource(*kept, call.src, engine.i32ShineMode) &&
                    kept->levelIndexMap.size() == engine.pMatDisparity.size() &&
                    kept->i32VozirevMethod == engine.i32VozirevMethod;
  return fits ? Vozirev_RebindImages(*kept, call.src, call.dst) : CreateRenderer(engine, call);
}

/// A shallow scene is blurred only for a face or along depth edges, or else faintly. 0 when not at all.
int LevelForShallowScene(const EngineContext& engine, int level) {
  // With faces present the level is left alone unless bHalfBlur is set.
  const bool judged = BlurAmount_IsKnown(engine) && (engine.i32FaceNum == 0 || engine.bHalfBlur);
  if (!judged || engine.fBlurAmount > engine.fMinBlurHigh) return level;
  // With limits of 2 and 5, an amount of 1 gives 0, 6 keeps the level, and 3 keeps it only if the
  // edge mask has something in it; otherwise the fallback level is used.
  if (engine.fBlurAmount <= engine.fMinBlurLow) return 0;
  // Reads the edge mask of the renderer, so PrepareRenderer must have succeeded before this
  // function is called.
  return Vozirev_IsEdgeMaskEmpty(*engine.pVozirevCtx) ? engine.i32FallbackBlurLevel : level;
}

// Runs before each render, because a kept renderer still holds the values of the call before.
Result ConfigureRender(const EngineContext& engine, VozirevContext& renderer) {
  const bool artBokeh = engine.i32RenderVariant == kRenderVariantArtBokeh;
  renderer.i32RenderVariant = engine.i32RenderVariant;
  // Art bokeh uses fixed spot values and ignores the engine's, which stay unchanged.
  renderer.i32SpotA = artBokeh ? kArtBokehSpotA : engine.i32SpotA;
  renderer.i32SpotB = artBokeh ? kArtBokehSpotB : engine.i32SpotB;
  Vozirev_SetSpotThresholds(renderer, engine.i32ShineTh0, engine.i32ShineTh1, engine.i32ShineTh2);
  Vozirev_SetSpotParams(renderer, engine.i32ShineTh0, engine.i32SpotTuneA, engine.i32SpotTuneE, engine.fSpotTuneB,
                        engine.fSpotTuneC, engine.fSpotTuneD);
  if (!engine.pBokehShape.empty()) {
    RETURN_IF_FAILED(Vozirev_SetShapeImage(renderer, engine.pBokehShape.view()));
    renderer.i32BokehShapeRotation = engine.i32BokehShapeRotation;
  }
  renderer.noise = {.mode = engine.i32NoiseMode,
                    .detailThreshold = engine.i32NoiseWordA,
                    .detailRadius = engine.i32NoiseWordB,
                    .grainStrength = engine.fNoiseS,
                    .grainSparsity = engine.fNoiseT,
                    .grainEverywhere = engine.lNoiseN != 0,
                    .grainFilter = engine.i32NoiseK};
  // Writing 0 when bDOF is off clears what an earlier call may have left in a kept renderer.
  renderer.fDOFValue = engine.bDOF ? engine.fDOFValue : 0;
  Vozirev_SetGuideMaps(renderer, &engine.rcPortraitMask, &engine.pMatPortraitMask);
  if (!engine.bDOF) return POK;
  // With bDOF the index map is rebuilt for each render, after fDOFValue has been set for this
  // call. Otherwise the one made by CreateRenderer stays in use.
  return Vozirev_BuildLevelIndexMap(renderer, engine.pMatDisparity.view(), engine.i32MapScale);
}

/// The highlights do not depend on the focus, so they are found again only when their settings change.
Result UpdateHighlights(EngineContext& engine, VozirevContext& renderer) {
  // Compares the engine's spot values, not the renderer's. Under art bokeh a change in them
  // rebuilds the maps although the renderer's own values are fixed.
  if (engine.i32RenderVariant == engine.i32LastRenderVariant && engine.i32SpotA == engine.i32LastSpotA &&
      engine.i32SpotB == engine.i32LastSpotB) {
    return POK;
  }
  // Cleared before the build, so that after a failure the next call tries again instead of taking
  // half-made maps for good ones.
  engine.i32LastRenderVariant = kNoVariant;
  RETURN_IF_FAILED(Vozirev_BuildSpotWeightMaps(renderer, engine.i32ShineMode));
  engine.i32LastRenderVariant = engine.i32RenderVariant;
  engine.i32LastSpotA = engine.i32SpotA;
  engine.i32LastSpotB = engine.i32SpotB;
  return POK;
}

// The stages in which the two spot-rendering methods differ, with the log line for each.
// RenderWithSpots supplies the order and the steps they share.
struct SpotRenderPath {
  Result (*buildKernels)(VozirevContext&, int diameter);
  Result (*maskStage)(VozirevContext&, int focusIndex);
  Result (*renderStage)(VozirevContext&);
  const char* maskLine;
  const char* renderLine;
};

constexpr SpotRenderPath kScatterPath{Vozirev_BuildDiscKernels, Vozirev_MaskStageDS, Vozirev_RenderDoFDS, "MNDS end \n",
                                      "DFDS end \n"};
constexpr SpotRenderPath kTwoLayerPath{Vozirev_BuildDiscKernelsTP, Vozirev_MaskStageTP, Vozirev_RenderDoFTP,
                                       "MNTP end \n", "DFTP end \n"};

Result RenderWithSpots(VozirevContext& renderer, const SpotRenderPath& path, int diameter, int focusIndex) {
  // Refused before any kernel is built; these methods know only variant 0 and art bokeh.
  if (renderer.i32RenderVariant != 0 && renderer.i32RenderVariant != kRenderVariantArtBokeh) return PERR_UNSUPPORTED;
  RETURN_IF_FAILED(path.buildKernels(renderer, diameter));
  // The masks are built with the same diameter as the kernels above, and both must be ready before
  // the mask stage.
  RETURN_IF_FAILED(Vozirev_BuildShapeMasks(renderer, renderer.i32BokehShapeRotation, diameter));
  EngineLog_Stage("SSMS end \n");
  RETURN_IF_FAILED(path.maskStage(renderer, focusIndex));
  EngineLog_Stage(path.maskLine);
  RETURN_IF_FAILED(path.renderStage(renderer));
  EngineLog_Stage(path.renderLine);
  return POK;
}

Result RenderByGather(VozirevContext& renderer, int diameter, int focusIndex) {
  // Here the bokeh shape goes into the kernels themselves, and only for art bokeh; other variants
  // use plain discs.
  RETURN_IF_FAILED(renderer.i32RenderVariant == kRenderVariantArtBokeh
                       ? Vozirev_BuildShapeKernels(renderer, diameter, renderer.i32BokehShapeRotation)
                       : Vozirev_BuildDiscKernels(renderer, diameter));
  RETURN_IF_FAILED(Vozirev_MaskStage(renderer, focusIndex));
  return Vozirev_RenderDoF(renderer);
}

Result Render(VozirevContext& renderer, const RefocusCall& call) {
  // This is 0.7 times the level, rounded to nearest by the added 25 and never below 3. Level 50
  // gives 1775 / 50 = 35, level 10 gives 375 / 50 = 7, and level 1 would give 1 but is raised to
  // 3.
  const int diameter = std::max(3, (35 * call.level + 25) / 50);
  // Looks up the focus again, this time as a level index and not as a disparity. The point was
  // computed for the disparity map, and PrepareRenderer ensures that a kept index map has that
  // size.
  const int focusIndex = VLMZPH_FocusMedian(renderer.levelIndexMap, call.focus);
  switch (renderer.i32VozirevMethod) {
    case kRenderPathScatter:
      return RenderWithSpots(renderer, kScatterPath, diameter, focusIndex);
    case kRenderPathTwoLayer:
      return RenderWithSpots(renderer, kTwoLayerPath, diameter, focusIndex);
    default:
      return RenderByGather(renderer, diameter, focusIndex);
  }
}

Result Refocus(EngineContext& engine, RefocusCall& call, const VozirevParam& param) {
  const ImageMat& map = engine.pMatDisparity;
  // Loading may succeed without yielding a map, so this is tested before anything reads from it.
  if (map.empty()) return PERR_BAD_STATE;
  call.range = RefocusMap_Range(map);
  if (RefocusMap_IsFlat(call.range)) return PERR_NO_REFOCUS;
  call.focus = VLMZPH_FocusInMap(param.ptFocus, PlaneImage_Size(call.src), map.size());
  call.level = ChooseLevel(engine, call, param.lBlurIntensity);
  // An intensity that comes to nothing is not an error: POK goes back with `rendered` still false,
  // and the caller copies the source. No renderer is created for it.
  if (call.level < 1) return POK;

  RETURN_IF_FAILED(PrepareRenderer(engine, call));
  // Comes after PrepareRenderer because the decision may need the renderer's edge mask. A level of
  // 0 here means that the scene is too shallow, hence the different code.
  call.level = LevelForShallowScene(engine, call.level);
  if (call.level < 1) return PERR_NO_REFOCUS;

  VozirevContext& renderer = *engine.pVozirevCtx;
  RETURN_IF_FAILED(ConfigureRender(engine, renderer));
  RETURN_IF_FAILED(UpdateHighlights(engine, renderer));
  RETURN_IF_FAILED(Render(renderer, call));
  // Read after rendering and before the write, so a failed write still leaves the new state in the
  // engine.
  engine.lArtBokehState = Vozirev_GetSpotStats(renderer, engine.i32ShineVal1, engine.i32ShineVal2);
  RETURN_IF_FAILED(Vozirev_WriteResult(renderer, call.dst));
  // Set last, so that a failure in any step, the write included, makes the caller put the source
  // into `dst`.
  call.rendered = true;
  return POK;
}

}  // namespace

Result VLMZPH_DoVozirev(EngineContext* engine, const uint8_t* record, int32_t recordSize, const PlaneImage* src,
                        const VozirevParam* param, const PlaneImage* dst) {
  if (!engine || !src || !param || !dst) return PERR_INVALID_ARG;
  RefocusCall call{PlaneImage_WithPitches(*src), PlaneImage_WithPitches(*dst)};
  if (!IsDescriptorSound(call.src) || !IsDescriptorSound(call.dst)) return PERR_INVALID_ARG;
  // Returns directly, outside the copy fallback: when this check fails, `dst` is left as it was.
  RETURN_IF_FAILED(RefocusMap_CheckSource(*engine, record, recordSize));

  Result result = CatchAsResult([&] {
    RETURN_IF_FAILED(RefocusMap_Load(*engine, record, recordSize, engine->pMatDisparity));
    return Refocus(*engine, call, *param);
  });
  if (!call.rendered) {
    const Result copied = VLMZPH_CopySourceToDest(*engine, call.src, call.dst);
    // A failed copy replaces only POK and PERR_NO_REFOCUS. An error from loading or rendering is
    // kept, as it tells more about what went wrong.
    if (copied != POK && (result == POK || result == PERR_NO_REFOCUS)) result = copied;
  }
  EngineLog_Stage("DF all end \n");
  return result;
}

Result VLMZPH_CopySourceToDest(const EngineContext& engine, const PlaneImage& src, const PlaneImage& dst) {
  if (!PlaneImage_IsValid(src) || !PlaneImage_IsValid(dst) || PlaneImage_Size(src) != PlaneImage_Size(dst))
    return PERR_UNSUPPORTED;
  TaskPool* pool = engine.pPoolBands.get();
  // Equal formats are copied plane by plane, which also covers those that the renderer does not
  // take.
  if (src.u32Format == dst.u32Format) {
    PlaneImage_CopyPlanes(src, dst);
    return POK;
  }
  if (src.u32Format == PIXEL_BGR24 && dst.u32Format == PIXEL_YUYV)
    return PlaneImage_BGR24ToYUYV(pool, src, dst) == PRIM_OK ? POK : PERR_UNSUPPORTED;
  // Must follow the equal-format case, since YUYV to YUYV is a plain copy and only its conversion
  // is refused.
  if (src.u32Format == PIXEL_YUYV) return PERR_UNSUPPORTED;

  // The way into the renderer and out again, with nothing between.
  VozirevContext passage;
  // A temporary context of its own, so the engine's kept renderer is not disturbed. Only its
  // images are set; no work images, kernels or level maps are needed to pass luma and chroma
  // through.
  Vozirev_InitContext(passage, pool);
  RETURN_IF_FAILED(Vozirev_SetImages(passage, src, dst));
  View_Copy(passage.source.luma, passage.destination.luma);
  View_Copy(passage.source.chroma, passage.destination.chroma);
  return Vozirev_WriteResult(passage, dst);
}

}  // namespace zeph
