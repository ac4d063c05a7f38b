/*
 * Stores the calibration that the caller hands over and builds from it the coordinate maps that
 * rectify a pair of frames. The setters just record values in the engine; Calibration_EnsureMaps
 * starts the work when the geometry or the disparity size has changed or no finished maps exist.
 * Both builders adjust the calibration to the crop, settle the disparity size, then allocate and
 * fill the maps. bCaliDone is cleared early and set as the last step, so a build that stops
 * halfway is repeated. A new calibration or distortion setting does not by itself cause a rebuild.
 */
#include "engine/drivers/calibration_setup.h"

#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "calib/codec/calibration_encode.h"
#include "calib/geometry/map_builders.h"

namespace zeph {
namespace {

constexpr int kMaxDefaultDispSide = 1040;
constexpr int kMaxGridSide = INT16_MAX;  // what a PixelSpan can hold
constexpr float kPaddingTiltDegrees = 2;

constexpr int kBlockMatching = 1, kLastMatchMode = 5;
constexpr int kBlockMatchingCost = 3;

// The order here is the order of the stored values: entry 0 comes from record[8], entry 9 from
// record[3].
constexpr std::array kRgbTofPicks{8, 9, 10, 18, 19, 20, 35, 36, 37, 3, 4, 5, 6, 13, 14, 15, 16};

// Mirrors the caller's bytes: 24 floats make 96 bytes, against 30 floats and 120 bytes in the
// longer form. VLMZPH_SetCaliData tells the two apart by size alone, so no field may be added or
// moved.
struct ShortCalibParams {
  std::array<float, 3> Tilt, Shift;
  std::array<float, 5> KL, KR;
  std::array<float, 4> CameraL, CameraR;
};

// The three coefficients that the short form lacks stay zero at the end of each array.
StereoCalibParams Widen(const ShortCalibParams& old) {
  StereoCalibParams params{old.Tilt, old.Shift, {}, {}, old.CameraL, old.CameraR};
  std::copy(old.KL.begin(), old.KL.end(), params.KL.begin());
  std::copy(old.KR.begin(), old.KR.end(), params.KR.begin());
  return params;
}

// Copying the bytes works for any alignment, which reading through a cast of the caller's pointer
// would not.
template <typename T>
T Load(const void* data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

bool IsPositive(Size size) { return size.width >= 1 && size.height >= 1; }
bool IsGridSize(Size size) { return IsPositive(size) && std::max(size.width, size.height) <= kMaxGridSide; }
Size DispSizeOf(const EngineContext& engine) { return {engine.i32DispWidth, engine.i32DispHeight}; }

/// The scales were stated for the images of the first capture; images of another width show the same crops.
void FollowImageWidths(CaliTransRecord& transform, const CaptureGeometry& before, const CaptureGeometry& now) {
  const auto scaleOf = [](Size image, int cropWidth) {
    return static_cast<float>(image.width) / static_cast<float>(cropWidth);
  };
  // Only a change of size replaces a scale; until then the caller's own value stands. A 2000 wide
  // image of a 1000 wide crop gets 2.
  if (now.mainSize != before.mainSize) transform.fMainScale = scaleOf(now.mainSize, transform.i32MainWidth_CropNoScale);
  if (now.auxSize != before.auxSize) transform.fAuxScale = scaleOf(now.auxSize, transform.i32AuxWidth_CropNoScale);
}

void ChooseDispSize(EngineContext& engine, Size main) {
  Size size = DispSizeOf(engine);
  // A size counts as derived when there is none yet, or when the last one was derived and has not
  // been altered since. It then follows each new image, while a size that the caller chose is
  // kept, apart from being made even.
  engine.bDispSizeDerived = !IsPositive(size) || (engine.bDispSizeDerived && size == engine.mapsDispSize);
  if (engine.bDispSizeDerived) size = Calibration_DefaultDispSize(main);
  engine.i32DispWidth = size.width & ~1;
  engine.i32DispHeight = size.height & ~1;
  engine.mapsDispSize = DispSizeOf(engine);
}

/// What both kinds of set-up begin with: the disparity size, and the calibration adjusted to the crop.
Result BeginSetUp(EngineContext* engine, const CaptureGeometry& capture, RectifyCalibRecord& record) {
  if (!engine || !engine->pCaliData || !IsPositive(capture.mainSize) || !IsPositive(capture.auxSize)) {
    return PERR_INVALID_ARG;
  }
  // Needs the geometry of the previous set-up, so it comes before the store below. On the first
  // capture there is none, and the scales are taken as given.
  if (engine->pCaliTrans && engine->mapsGeometry)
    FollowImageWidths(*engine->pCaliTrans, *engine->mapsGeometry, capture);
  engine->mapsGeometry = capture;
  engine->bCaliDone = false;

  // Starts from the unadjusted pCaliData each time; starting from pCaliDataWork would apply the
  // crop twice.
  record = RectifyCalibRecord_FromParams(*engine->pCaliData);
  if (engine->pCaliTrans) {
    Rectify_AdjustCalibForCrop(record, *engine->pCaliTrans);
    engine->pCaliDataWork = RectifyCalibRecord_ToParams(record);
  }
  ChooseDispSize(*engine, capture.mainSize);
  return IsGridSize(DispSizeOf(*engine)) ? POK : PERR_INVALID_ARG;
}

/// The aux grid that leaves room for a slight tilt. Both of its sides are scaled by the ratio of the widths.
Size PaddedGrid(Size main, Size grid, float focalLength) {
  const Size box = Rectify_RotateCropBox(main, focalLength, kPaddingTiltDegrees).size;
  const auto scaled = [&](int side) {
    // The product is formed in 64 bits. With a main width of 4000 and a grid width of 1000, a side
    // of 4202 gives 1050.5, rounded up to 1051 and then made even, 1050.
    return SaturateCast<int>(DivideRoundingUp(int64_t{side} * grid.width, main.width)) & ~1;
  };
  return {scaled(box.width), scaled(box.height)};
}

/// Leaves the context without masks.
Result AllocateMaps(CalibrationState& state, Size mainGrid, Size auxGrid) {
  if (!IsGridSize(mainGrid) || !IsGridSize(auxGrid)) return PERR_INVALID_ARG;
  state.i32RectWidth = mainGrid.width;
  state.i32RectHeight = mainGrid.height;
  state.i32PadWidth = auxGrid.width;
  state.i32PadHeight = auxGrid.height;
  // Centres the main grid in the aux grid: 1000 x 750 in 1040 x 790 starts at 20, 20.
  state.i32PadX = (auxGrid.width - mainGrid.width) >> 1;
  state.i32PadY = (auxGrid.height - mainGrid.height) >> 1;
  // Masks of an earlier diagonal build belong to another canvas and are dropped.
  state.pRectMainMask.reset();
  state.pRectAuxMask.reset();
  for (Plane<float>* map :
       {&state.pRectMainMapX, &state.pRectMainMapY, &state.pRectMainScaledMapX, &state.pRectMainScaledMapY}) {
    RETURN_IF_FAILED(map->allocate(mainGrid));
  }
  RETURN_IF_FAILED(state.pRectAuxMapX.allocate(auxGrid));
  return state.pRectAuxMapY.allocate(auxGrid);
}

void FillScalingMaps(Size frame, View<float> mapX, View<float> mapY) {
  // Each entry is the frame position that a grid pixel shows: from 4000 to 1000 the step is 4, so
  // column 10 reads 40 and the last, 999, reads 3996.
  const float scaleX = static_cast<float>(frame.width) / static_cast<float>(mapX.width);
  const float scaleY = static_cast<float>(frame.height) / static_cast<float>(mapX.height);
  for (int y = 0; y < mapX.height; ++y) {
    for (int x = 0; x < mapX.width; ++x) mapX.at(x, y) = static_cast<float>(x) * scaleX;
    std::fill_n(mapY.row(y), mapY.width, static_cast<float>(y) * scaleY);
  }
}

}  // namespace

Result VLMZPH_SetCaliData(EngineContext* engine, const void* data, uint32_t size) {
  const bool isShort = size == sizeof(ShortCalibParams);
  if (!engine || !data || (!isShort && size != sizeof(StereoCalibParams))) return PERR_INVALID_ARG;
  engine->pCaliData = isShort ? Widen(Load<ShortCalibParams>(data)) : Load<StereoCalibParams>(data);
  engine->pCaliDataWork = engine->pCaliData;
  return POK;
}

Result VLMZPH_SetRGBToFCaliParam(EngineContext* engine, const double* record, uint32_t count) {
  if (!engine || !record || count != kRgbTofValueCount) return PERR_INVALID_ARG;
  auto& values = engine->pRgbTofCali.emplace();
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(record[kRgbTofPicks[i]]);
  return POK;
}

Result VLMZPH_SetCaliTransParam(EngineContext* engine, int32_t kind, Size mainCrop, Size auxCrop,
                                const std::array<double, 3>& extraAngles, float mainScale, float auxScale) {
  if (!engine) return PERR_INVALID_ARG;
  engine->pCaliTrans = {kind, mainCrop.width, mainCrop.height, mainScale, auxCrop.width, auxCrop.height, auxScale};
  std::copy(extraAngles.begin(), extraAngles.end(), engine->pCaliTrans->afExtra.begin());
  return POK;
}

// No count is passed, so each pointer has to reach a whole DistortionProfile.
Result VLMZPH_SetDistortionCoef(EngineContext* engine, const float* main, const float* aux) {
  if (!engine || !main || !aux) return PERR_INVALID_ARG;
  engine->pDistCoefMain = Load<DistortionProfile>(main);
  engine->pDistCoefAux = Load<DistortionProfile>(aux);
  return POK;
}

Result VLMZPH_SetEnableDistortionCoef(EngineContext* engine, int64_t enable) {
  if (!engine) return PERR_INVALID_ARG;
  engine->bEnableDistortion = enable;
  return POK;
}

Result VLMZPH_SetUseFullDistortionCoefParam(EngineContext* engine, int64_t enable, uint32_t mainCount,
                                            uint32_t auxCount) {
  if (!engine || std::max(mainCount, auxCount) > std::tuple_size_v<DistortionProfile>) return PERR_INVALID_ARG;
  engine->bUseFullDistortion = enable;
  engine->i32DistCoefNumMain = static_cast<int32_t>(mainCount);
  engine->i32DistCoefNumAux = static_cast<int32_t>(auxCount);
  return POK;
}

Result VLMZPH_SetAntiCornerDistortionParam(EngineContext* engine, int64_t enable, int64_t param) {
  if (!engine) return PERR_INVALID_ARG;
  engine->bAntiCorner = enable;
  engine->lAntiCornerParam = param;
  return POK;
}

Result VLMZPH_SetDispResolution(EngineContext* engine, Size image, Size disparity) {
  const auto ratio = [](int a, int b) { return static_cast<float>(a) / static_cast<float>(b); };
  // The ratios are compared exactly: 4000 x 3000 allows 1000 x 750 but not 1000 x 748.
  if (!engine || !IsPositive(disparity) ||
      ratio(image.width, disparity.width) != ratio(image.height, disparity.height)) {
    return PERR_INVALID_ARG;
  }
  engine->i32DispWidth = disparity.width;
  engine->i32DispHeight = disparity.height;
  engine->bDispSizeDerived = false;
  return POK;
}

Result VLMZPH_SetDepthSourceMode(EngineContext* engine, int32_t mode) {
  if (!engine || mode < kBlockMatching || mode > kLastMatchMode) return PERR_INVALID_ARG;
  engine->i32MatchMode = mode;
  // Other modes leave the cost kind alone, so a switch away from block matching keeps the one set
  // here.
  if (mode == kBlockMatching) engine->i32CostKind = kBlockMatchingCost;
  return POK;
}

Size Calibration_DefaultDispSize(Size image) {
  // The quotient is truncated, so a side just short of 1041 times the divisor still fits.
  const int divisor = std::max({image.width, image.height, 0}) / (kMaxDefaultDispSide + 1) + 1;
  return {image.width / divisor, image.height / divisor};
}

Result VLMZPH_CalCaliData(EngineContext* engine, Size main, Size aux) {
  RectifyCalibRecord record;
  RETURN_IF_FAILED(BeginSetUp(engine, {main, aux, std::nullopt}, record));
  const Size grid = DispSizeOf(*engine);
  const Size auxGrid = engine->bPadAux ? PaddedGrid(main, grid, record.main.intrinsics.fx) : grid;
  RETURN_IF_FAILED(AllocateMaps(*engine, grid, auxGrid));
  RETURN_IF_FAILED(engine->bPadAux ? Rectify_BuildMapsPadded(*engine, {main, aux, grid, auxGrid}, record)
                                   : Rectify_BuildMaps(*engine, main, aux, grid, record));
  engine->bCaliDone = true;
  EngineLog_Stage("CCD end \n");
  return POK;
}

Result VLMZPH_CalCaliData_Diagonal(EngineContext* engine, Size main, Size aux, int32_t degree) {
  RectifyCalibRecord record;
  RETURN_IF_FAILED(BeginSetUp(engine, {main, aux, degree}, record));
  Size canvas;
  RETURN_IF_FAILED(Rectify_ComputeDiagonalCanvas(record, DispSizeOf(*engine), canvas));
  // Both maps cover the canvas here, so i32RectWidth and i32RectHeight may differ from the
  // disparity size.
  RETURN_IF_FAILED(AllocateMaps(*engine, canvas, canvas));
  // Comes after AllocateMaps, which drops both masks.
  RETURN_IF_FAILED(engine->pRectMainMask.allocate(canvas));
  RETURN_IF_FAILED(engine->pRectAuxMask.allocate(canvas));
  RETURN_IF_FAILED(Rectify_BuildMapsDiagonal(*engine, {main, aux, DispSizeOf(*engine), canvas}, record, degree));
  engine->bCaliDone = true;
  return POK;
}

Result Calibration_EnsureMaps(EngineContext& engine, const CaptureGeometry& capture) {
  // mapsDispSize is the size that the last set-up settled on, so a different one from
  // VLMZPH_SetDispResolution shows up here and forces a rebuild.
  if (engine.bCaliDone && engine.mapsGeometry == capture && engine.mapsDispSize == DispSizeOf(engine)) return POK;
  if (!capture.diagonalDegree) return VLMZPH_CalCaliData(&engine, capture.mainSize, capture.auxSize);
  return VLMZPH_CalCaliData_Diagonal(&engine, capture.mainSize, capture.auxSize, *capture.diagonalDegree);
}

Result Calibration_BuildScalingMaps(EngineContext& engine, const CaptureGeometry& capture) {
  // Clearing the size makes ChooseDispSize derive it from this capture, whatever was set before.
  engine.i32DispWidth = engine.i32DispHeight = 0;
  ChooseDispSize(engine, capture.mainSize);
  RETURN_IF_FAILED(AllocateMaps(engine, DispSizeOf(engine), DispSizeOf(engine)));
  FillScalingMaps(capture.mainSize, engine.pRectMainMapX, engine.pRectMainMapY);
  FillScalingMaps(capture.auxSize, engine.pRectAuxMapX, engine.pRectAuxMapY);
  return POK;
}

}  // namespace zeph
