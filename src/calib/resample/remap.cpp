/*
 * Resamples the main frame's luma and chroma and the aux frame's luma onto the working grid, then
 * fits the aux brightness to the main one. Both entry points check their input, set up a
 * RemapCamera for either frame, work out how far the sampled positions leave the frame, open the
 * luma with that margin and hand it to the remap kernels. The diagonal variant first warps the
 * validity masks, whose row and column spans then limit the sampling. The main camera is finished
 * before the aux one is opened.
 */
#include "calib/resample/remap.h"

#include "calib/resample/remap_kernels.h"
#include "calib/resample/warp.h"
#include "engine/image/brightness.h"
#include "engine/image/smoothing.h"
#include "engine/image/valid_spans.h"

namespace zeph {
namespace {

// Any other filter mode leaves the luma unfiltered.
enum LumaFilterMode { kGaussian3x3 = 1, kGaussian5x5 = 2 };

/// One camera's way from its frame to the working grid.
struct RemapCamera {
  // Borrowed from the engine. frameSize() dereferences it unchecked, so SetUpCameras must have
  // succeeded first.
  const PlaneImage* frame = nullptr;
  int filterMode = 0;
  MapComposition composition{};
  FrameLuma luma{};
  // After a blur, `luma` refers to this plane's memory, so the two must live together until the
  // remap is done.
  Plane<uint8_t> filtered;

  Size frameSize() const { return {frame->i32Width, frame->i32Height}; }
};

// Fills the composition before checking the maps, so it is usable only after POK. The homography
// leads from the rectified grid to the refined one, while sampling starts at an output pixel and
// needs the way back, hence the inverse. The maps are pointed to, not copied.
Result Compose(const Plane<float>& mapX, const Plane<float>& mapY, const Mat3D& homography, int degree, Size grid,
               MapComposition& composition) {
  composition = {.grid = grid, .degree = degree, .mapX = mapX.data, .mapY = mapY.data};
  std::ranges::copy(Rectify_InvertHomography(homography), composition.toRectified.begin());
  // A sideways grid has its sides swapped against the maps: one 480 wide and 640 high needs maps
  // 640 wide and 480 high.
  const Size mapSize = composition.isSideways() ? Size{grid.height, grid.width} : grid;
  return !mapX.empty() && mapX.size() == mapSize && mapY.size() == mapSize ? POK : PERR_INVALID_ARG;
}

Result SetUpCameras(const EngineContext& engine, const RefinedGeometry& geometry, const RemappedPlanes& output,
                    RemapCamera& main, RemapCamera& aux) {
  const int degree = geometry.degree;
  // Whole turns are refused rather than reduced, so 360 fails although it is a multiple of 90.
  if (degree < 0 || degree > 270 || degree % 90 != 0 || !engine.pMainImg || !engine.pAuxImg || output.mainY.empty() ||
      output.mainUV.empty() || output.auxY.empty()) {
    return PERR_INVALID_ARG;
  }
  main = {engine.pMainImg, engine.i32MainFilterMode};
  aux = {engine.pAuxImg, engine.i32AuxFilterMode};
  RETURN_IF_FAILED(Compose(engine.pRectMainMapX, engine.pRectMainMapY, geometry.mainHomography, degree,
                           output.mainY.size(), main.composition));
  return Compose(engine.pRectAuxMapX, engine.pRectAuxMapY, geometry.auxHomography, degree, output.auxY.size(),
                 aux.composition);
}

/// Makes `camera.luma` the frame's luma, or its blurred copy if the filter mode asks for one.
Result OpenLuma(TaskPool* pool, int margin, FrameBorder border, RemapCamera& camera) {
  // Tested first, so that positions too far out fail before a plane is allocated or blurred.
  RETURN_IF_FAILED(Rectify_CheckLumaMargin(margin, camera.frameSize()));
  RETURN_IF_FAILED(Rectify_ViewLuma(*camera.frame, border, camera.luma));
  if (camera.filterMode != kGaussian3x3 && camera.filterMode != kGaussian5x5) return POK;
  const auto blur = camera.filterMode == kGaussian3x3 ? ImgPlane_GaussianBlur3x3U8 : ImgPlane_GaussianBlur5x5U8;
  RETURN_IF_FAILED(camera.filtered.allocate(camera.frameSize()));
  // std::exchange hands the frame's pixels to the blur as its source and leaves `luma.pixels` on
  // the filtered plane. That plane must be allocated by then, or the new view would refer to no
  // memory.
  return blur(pool, std::exchange(camera.luma.pixels, camera.filtered), camera.filtered);
}

/// The spans of a validity mask in the refined grid.
Result FindRefinedSpans(TaskPool* pool, MemMgr* memory, ConstView<uint8_t> mask, const Mat3D& homography,
                        PixelSpan* rows, PixelSpan* columns) {
  Plane<uint8_t> refined;
  // The warp skips pixels whose position has no source, so without zeros here leftover bytes could
  // count as valid.
  RETURN_IF_FAILED(refined.allocateZeroed(mask.size(), memory));
  // The mask takes the same homography as the image positions, which puts its spans in the grid of
  // the output planes.
  RETURN_IF_FAILED(Rectify_WarpGrayPadded(pool, memory, mask, refined, homography, IMB_CONSTANT));
  ImgPlane_RowRangesFill(pool, refined, rows, refined);
  ImgPlane_ColumnRanges(pool, refined, columns);
  return POK;
}

Result RemapMainInRanges(TaskPool* pool, RemapCamera& main, RowRangeList rows, ColRangeList columns,
                         const RemappedPlanes& output) {
  // Luma and chroma get separate margins from the same extremes. Both are checked before the
  // output is touched, so a failure in these steps leaves the main planes as they were.
  const MapExtremes extremes = Rectify_FindRemapExtremes(main.composition, rows, columns);
  const Size frame = main.frameSize();
  FrameChroma chroma;
  RETURN_IF_FAILED(OpenLuma(pool, Rectify_GetLumaMargin(extremes, frame), FrameBorder::kBlack, main));
  RETURN_IF_FAILED(Rectify_CheckChromaMargin(Rectify_GetChromaMargin(extremes, frame), frame));
  RETURN_IF_FAILED(Rectify_ViewChroma(*main.frame, FrameBorder::kBlack, chroma));
  // The kernel writes only inside the row spans, so the remainder has to be cleared here.
  View_Fill(output.mainY, 0);
  View_Fill(output.mainUV.as<uint8_t>(), 0);
  Rectify_RemapYUVFull(pool, main.composition, main.luma, chroma, output.mainY, output.mainUV, rows);
  return POK;
}

}  // namespace

Result Rectify_RemapPair(const EngineContext& engine, TaskPool* pool, const RefinedGeometry& geometry,
                         const RemappedPlanes& output) {
  RemapCamera main, aux;
  RETURN_IF_FAILED(SetUpCameras(engine, geometry, output, main, aux));
  const bool fullChroma = SameSize(output.mainUV, output.mainY);
  // Doubling must give the luma size exactly, which also forces the even sides that
  // Rectify_RemapYUV420 needs: for luma 641 wide, neither 320 nor 321 chroma columns pass.
  if (!fullChroma && Size{2 * output.mainUV.width, 2 * output.mainUV.height} != output.mainY.size()) {
    return PERR_INVALID_ARG;
  }

  // One margin serves both planes here: OpenLuma checks it, and it also selects the border rule of
  // the chroma.
  const int mainMargin = Rectify_GetRemapMargin(main.composition, main.frameSize());
  FrameChroma chroma;
  RETURN_IF_FAILED(OpenLuma(pool, mainMargin, FrameBorder::kReflect, main));
  RETURN_IF_FAILED(Rectify_ViewChroma(*main.frame, Rectify_ChromaBorderForMargin(mainMargin), chroma));
  if (fullChroma) {
    Rectify_RemapYUVFull(pool, main.composition, main.luma, chroma, output.mainY, output.mainUV);
  } else {
    Rectify_RemapYUV420(pool, main.composition, main.luma, chroma, output.mainY, output.mainUV);
  }

  RETURN_IF_FAILED(
      OpenLuma(pool, Rectify_GetRemapMargin(aux.composition, aux.frameSize()), FrameBorder::kReflect, aux));
  Rectify_RemapY(pool, aux.composition, aux.luma, output.auxY);
  // Has to come last, as it takes both finished luma planes.
  ImageMat_MatchBrightness(output.mainY, output.auxY);
  return POK;
}

Result Rectify_RemapPairDiagonal(const EngineContext& engine, TaskPool* pool, MemMgr* memory,
                                 const RefinedGeometry& geometry, const DiagonalAreas& areas,
                                 const RemappedPlanes& output) {
  RemapCamera main, aux;
  RETURN_IF_FAILED(SetUpCameras(engine, geometry, output, main, aux));
  // Longer span buffers are accepted. Shorter ones must be refused, because FindRefinedSpans gets
  // bare pointers without a length.
  if (!SameSize(output.mainUV, output.mainY) || !SameSize(areas.mainMask, output.mainY) ||
      !SameSize(areas.auxMask, output.auxY) || std::ssize(areas.mainRows) < output.mainY.height ||
      std::ssize(areas.mainColumns) < output.mainY.width) {
    return PERR_INVALID_ARG;
  }

  Buffer<PixelSpan> auxRows, auxColumns;
  RETURN_IF_FAILED(auxRows.allocate(output.auxY.height, memory));
  RETURN_IF_FAILED(auxColumns.allocate(output.auxY.width, memory));
  // Fills the caller's main spans, which stay written even if a later step fails.
  RETURN_IF_FAILED(FindRefinedSpans(pool, memory, areas.mainMask, geometry.mainHomography, areas.mainRows.data(),
                                    areas.mainColumns.data()));
  RETURN_IF_FAILED(
      FindRefinedSpans(pool, memory, areas.auxMask, geometry.auxHomography, auxRows.data(), auxColumns.data()));

  RETURN_IF_FAILED(RemapMainInRanges(pool, main, areas.mainRows, areas.mainColumns, output));

  // Only positions within the spans count, so parts of the canvas that are not sampled cannot push
  // the margin over its limit.
  const int auxMargin =
      Rectify_GetRemapMarginInRanges(aux.composition, aux.frameSize(), auxRows.span(), auxColumns.span());
  RETURN_IF_FAILED(OpenLuma(pool, auxMargin, FrameBorder::kBlack, aux));
  View_Fill(output.auxY, 0);
  Rectify_RemapY(pool, aux.composition, aux.luma, output.auxY, auxRows.span());
  // Outside the spans both planes hold the zeros they were cleared to, so the row spans go along
  // with the planes.
  ImageMat_MatchBrightnessRanges(output.mainY, output.auxY, areas.mainRows.data(), auxRows.data());
  return POK;
}

}  // namespace zeph
