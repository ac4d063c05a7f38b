/*
 * Fits a pair of homographies to the rectified images, samples the pair anew through them, matches
 * it and warps the result back to the rectified grid. RefinedPair carries the state: the fit fills
 * the model and the window and allocates the planes, the remap fills the planes, and the matcher
 * reads them all. The two entry points share these steps. The right-angle one also aligns the
 * depth camera's images between remap and matching, and the diagonal one adds the valid spans of
 * the canvas's rows and columns.
 */
#include "engine/drivers/disparity/rectify_and_match.h"

#include <cmath>

#include "base/numeric.h"
#include "calib/online/refine.h"
#include "calib/resample/remap.h"
#include "calib/resample/warp.h"
#include "engine/image/mat_views.h"

namespace zeph {
namespace {

/// The pair as the matcher sees it.
struct RefinedPair {
  RectRefineOutput model;
  Rect window{};  ///< where the main view lies in the auxiliary one
  Plane<uint8_t> mainY;
  Plane<Pixel2> mainUV;
  Plane<uint8_t> auxY;
  Buffer<PixelSpan> rows, columns;  ///< the valid area of a diagonal canvas

  RemappedPlanes planes() const { return {mainY, mainUV, auxY}; }
};

// The header shares the plane's memory; MatchPair relies on this to have its results written
// straight into the planes. The plane must outlive the header, and `type` has to agree with T.
template <typename T>
ImageMat HeaderOver(const Plane<T>& plane, ImageMatType type) {
  ImageMat header;
  ImageMat_InitWithData(header, plane.data, plane.width, plane.height, 0, type);
  return header;
}

// Decided anew at each call, so the fit and the remap may use different pools when the
// segmentation ends in between.
TaskPool* RefinementPool(const DisparityRun& run) {
  return run.segmentation.isRunning() ? run.bands() : run.engine.pPoolMatch.get();
}

/// In pixels of `working`.
int FocalLength(const DisparityRun& run, Size working) {
  const auto frameSide = static_cast<float>(std::max(run.main.i32Width, run.main.i32Height));
  const auto& calibration = run.engine.pCaliDataWork;
  // Without calibration the focal length follows from the field of view in degrees, as half the
  // side over the tangent of half the angle: 90 degrees on a side of 4000 give 2000, which is
  // about 320 on a working grid 640 wide.
  const float inFrame = calibration ? (calibration->CameraL[0] + calibration->CameraL[1]) / 2
                                    : frameSide / (2 * std::tan(run.param.fFov * 3.1415927f / 180 / 2));
  return SaturateCast<int>(inFrame * static_cast<float>(std::max(working.width, working.height)) / frameSide);
}

/// Fits the homographies and allocates the planes that the remap will fill.
Result RefineRectification(const DisparityRun& run, ConstView<uint8_t> main, ConstView<uint8_t> aux, Point pad,
                           RefinedPair& pair) {
  MemMgr* memory = run.engine.hWorkMemMgr;
  // The auxiliary image is larger than the main one by its padding. With a pad of (16, 8) and a
  // main image of 640 by 480, the window runs from (16, 8) to (656, 488). It has to lie inside the
  // image before the crop below may use it.
  pair.window = {pad.x, pad.y, pad.x + main.width, pad.y + main.height};
  if (!Rect_IsInside(pair.window, aux.size())) return PERR_INVALID_ARG;
  const RectRefineInput input{.main = main,
                              .aux = aux.crop(pair.window),
                              .focalLength = FocalLength(run, main.size()),
                              .calibrated = run.engine.pCaliData.has_value()};
  RETURN_IF_FAILED(RectRefine_Run(RefinementPool(run), memory, input, pair.model));
  RETURN_IF_FAILED(pair.mainY.allocate(main.size(), memory));
  RETURN_IF_FAILED(pair.mainUV.allocate(main.size(), memory));
  // The auxiliary plane keeps its padding, so that the matcher can look beyond the window; the
  // main planes have the size of the main image.
  return pair.auxY.allocate(aux.size(), memory);
}

/// With the auxiliary homography moved from the window's coordinates to those of the whole image.
RefinedGeometry GeometryOf(const RefinedPair& pair, int degree) {
  const double x = pair.window.left, y = pair.window.top;
  // The fit saw just the crop, so its homography counts from the window's corner. With a window
  // starting at 16, column 20 of the whole image enters it as 4, and 16 is added again afterwards.
  // An identity stays an identity.
  const Mat3D fromWindow{1, 0, x, 0, 1, y, 0, 0, 1}, toWindow{1, 0, -x, 0, 1, -y, 0, 0, 1};
  return {pair.model.mainHomography, Mat3_Multiply(Mat3_Multiply(fromWindow, pair.model.auxHomography), toWindow),
          degree};
}

Result MatchPair(const DisparityRun& run, const RefinedPair& pair, MatchResult& result) {
  const EngineContext& engine = run.engine;
  // Depth may have been refused during preparation or switched off by the calibration, so the mode
  // falls back to semi-global here. The engine's own setting stays as it is.
  const bool lacksDepth = engine.i32MatchMode == STEREO_MODE_DEPTH_CAMERA && !engine.pDepthMapIn;
  StereoMatchParam param;
  RETURN_IF_FAILED(
      DispDriver_GetMatchParams(engine, lacksDepth ? int32_t{STEREO_MODE_SEMI_GLOBAL} : engine.i32MatchMode, param));

  const ImageMat luma = HeaderOver(pair.mainY, IMT_U8C1), chroma = HeaderOver(pair.mainUV, IMT_U8C2);
  const ImageMat aux = HeaderOver(pair.auxY, IMT_U8C1);
  // The right-angle path leaves the rows and columns empty, which turns this mode off. The input
  // holds pointers into `pair` and to the local headers, so all of them must live until the
  // matcher returns.
  const StereoStageInput input{.rowRangeMode = !pair.rows.empty(),
                               .luma = &luma,
                               .chroma = &chroma,
                               .rowRanges = pair.rows.span(),
                               .colRanges = pair.columns.span(),
                               .aux = &aux,
                               .cropRect = &pair.window,
                               .minDisparityHint = pair.model.minDisparity,
                               .rangeHint = pair.model.maxDisparity,
                               .lowLight = engine.lLLSMode != 0,
                               .points = pair.model.pairs.data(),
                               .pointCount = static_cast<int32_t>(pair.model.pairs.size())};

  // Has to come before the headers, which take the addresses of the planes.
  RETURN_IF_FAILED(result.allocate(pair.mainY.size(), engine.hWorkMemMgr));
  ImageMat disparity = HeaderOver(result.disparity, IMT_U8C1), confidence = HeaderOver(result.confidence, IMT_S32C1);
  ImageMat sideA = HeaderOver(result.sideA, IMT_U8C1), sideB = HeaderOver(result.sideB, IMT_U8C1);
  const DepthCamInput depth = DispDriver_DescribeDepthImages(engine, run.degree, run.depthCamera);
  // The outputs are matched by position: side A stands before the confidence and side B after it.
  return Stereo_CalcDisparity(run.bands(), engine.hWorkMemMgr, input, &depth, param,
                              {&result.mapScale, &result.mapOffset, &disparity, &sideA, &confidence, &sideB});
}

/// From the refined grid to the rectified one.
Result WarpBack(TaskPool* pool, const MatchResult& src, const Mat3D& homography, MatchResult& dst) {
  dst.mapScale = src.mapScale;
  dst.mapOffset = src.mapOffset;
  // Nearest sampling, because averaging across an edge would give disparities that belong to
  // neither side. The confidence has 32 bits and needs a warp of its own below. The planes of
  // `dst` must be allocated already.
  for (const auto plane : {&MatchResult::sideB, &MatchResult::disparity, &MatchResult::sideA}) {
    RETURN_IF_FAILED(Rectify_WarpGray(pool, src.*plane, dst.*plane, homography, WarpSampling::kNearest));
  }
  return Rectify_WarpPlane32(pool, src.confidence, dst.confidence, homography, WarpSampling::kNearest);
}

}  // namespace

Result DispDriver_GetMatchParams(const EngineContext& engine, int32_t mode, StereoMatchParam& param) {
  RETURN_IF_FAILED(Stereo_SetMatchParams(&param, mode));
  // Set after the preset, so that the engine's choice wins.
  param.kind = engine.i32CostKind;
  return POK;
}

Result DispDriver_RectifyAndMatch(DisparityRun& run) {
  EngineContext& engine = run.engine;
  // Without calibration there are no rectified images, and the plain luma and auxiliary images are
  // matched.
  const ImageMat& main = engine.pCaliData ? engine.pMatRectMainY : engine.pMatGray;
  const ImageMat& aux = engine.pCaliData ? engine.pMatRectAux : engine.pMatAux;
  const bool sideways = run.degree % 180 != 0;
  // The images are already turned but the engine's padding is not, so a quarter turn swaps its
  // axes: (16, 4) becomes (4, 16).
  const Point pad = sideways ? Point{engine.i32PadY, engine.i32PadX} : Point{engine.i32PadX, engine.i32PadY};

  RefinedPair pair;
  RETURN_IF_FAILED(RefineRectification(run, main.view(), aux.view(), pad, pair));
  RETURN_IF_FAILED(Rectify_RemapPair(engine, RefinementPool(run), GeometryOf(pair, run.degree), pair.planes()));
  // Needs the fitted model, and must precede the matching, which reads the aligned images and the
  // flag that this call may clear.
  RETURN_IF_FAILED(DispDriver_FitDepthImages(engine, main.size(), pair.model, run.depthCamera));
  EngineLog_Stage("EPRT end \n");
  RETURN_IF_FAILED(CheckTimeInfo_Check(engine.pCheckTime));

  MatchResult refined;
  RETURN_IF_FAILED(MatchPair(run, pair, refined));
  EngineLog_Stage("CDM end \n");
  RETURN_IF_FAILED(CheckTimeInfo_Check(engine.pCheckTime));
  // The flag is still set just when a prior was built and given to the matcher.
  if (engine.pDepthMapIn) {
    RETURN_IF_FAILED(DispDriver_WarpPriorBack(run.bands(), main.size(), pair.model.mainHomography, run.depthCamera));
  }
  return WarpBack(run.bands(), refined, pair.model.mainHomography, run.match);
}

Result DispDriver_RectifyAndMatchDiagonal(DisparityRun& run, const CanvasMasks& masks, MatchResult& result) {
  const EngineContext& engine = run.engine;
  const Size canvas = masks.main.size();
  RefinedPair pair;
  // The window starts at the canvas's corner, as no padding is applied here.
  RETURN_IF_FAILED(RefineRectification(run, engine.pMatRectMainY.view(), engine.pMatRectAux.view(), {0, 0}, pair));
  // One span for each row and column of the canvas. Being non-empty, they also switch the matcher
  // to row ranges, so they must be filled by the remap before MatchPair runs.
  RETURN_IF_FAILED(pair.rows.allocate(canvas.height));
  RETURN_IF_FAILED(pair.columns.allocate(canvas.width));
  RETURN_IF_FAILED(Rectify_RemapPairDiagonal(engine, RefinementPool(run), nullptr, GeometryOf(pair, run.degree),
                                             {masks.main, masks.aux, pair.rows.span(), pair.columns.span()},
                                             pair.planes()));
  MatchResult refined;
  RETURN_IF_FAILED(MatchPair(run, pair, refined));
  RETURN_IF_FAILED(result.allocate(canvas, nullptr));
  return WarpBack(run.bands(), refined, pair.model.mainHomography, result);
}

}  // namespace zeph
