// The road from VLM_ZEPH_CalcDisparityData to the engine's disparity drivers.
#include "api/depth.h"

#include <algorithm>
#include <span>

#include "api/debug/dumps.h"
#include "api/depth_camera/align_tof.h"
#include "api/detect/body_detection.h"
#include "api/detect/face_detection.h"
#include "api/detect/hand_detection.h"
#include "api/logging.h"
#include "base/numeric.h"
#include "engine/drivers/calibration_setup.h"
#include "engine/drivers/disparity.h"
#include "engine/drivers/settings.h"
#include "platform/clock.h"

namespace zeph {
namespace {

constexpr float kFieldOfViewDegrees = 70;
constexpr int32_t kCameraModeWithProfiles = 2;
constexpr int32_t kCaliTransKind = 38;
constexpr int32_t kAreaWithoutFace = 9'000'000;
constexpr int32_t kSmallFaceArea = 210 * 210;

CaptureMetadata MetadataOf(const FaceInfo& faces) {
  CaptureMetadata metadata;
  metadata.lImgDegre = faces.i32ImgDegree;
  if (faces.pFaceRects && faces.pFaceOrients) metadata.facenum = Clamp(faces.i32FaceNum, 0, kMaxCaptureBoxes);
  std::copy_n(faces.pFaceRects, metadata.facenum, metadata.faceRects.begin());
  std::copy_n(faces.pFaceOrients, metadata.facenum, metadata.faceOrients.begin());
  return metadata;
}

void HandOverDistortion(const CameraSetup& cameras, EngineContext* engine) {
  constexpr uint32_t kAllEntries = std::tuple_size_v<DistortionProfile>;
  LogLevel2("VLMZPH_SetDistortionCoef return value=: %ld",
            VLMZPH_SetDistortionCoef(engine, cameras.fMainDistortion.data(), cameras.fAuxDistortion.data()));
  LogLevel2("VLMZPH_SetEnableDistortionCoef return value=: %ld", VLMZPH_SetEnableDistortionCoef(engine, 1));
  LogLevel2("VLMZPH_SetUseFullDistortionCoefParam only use main Distortion!");
  VLMZPH_SetUseFullDistortionCoefParam(engine, 1, 1, kAllEntries);
}

Result HandOverCrops(const CameraSetup& cameras, EngineContext* engine, Size main, Size aux) {
  const Size mainCrop{cameras.i32MainWidth_CropNoScale, cameras.i32MainHeight_CropNoScale};
  const Size auxCrop{cameras.i32AuxWidth_CropNoScale, cameras.i32AuxHeight_CropNoScale};
  const float mainScale = static_cast<float>(main.width) / static_cast<float>(mainCrop.width);
  const float auxScale = static_cast<float>(aux.width) / static_cast<float>(auxCrop.width);
  LogLevel2(
      "VLMZPH_SetCaliTransParam fMainScale = %.3f,fAuxScale = %.3f,pMainImg->i32Width=%d,i32MainWidth_CropNoScale=%d,"
      "pAuxImg->i32Width=%d,i32AuxWidth_CropNoScale=%d",
      mainScale, auxScale, main.width, mainCrop.width, aux.width, auxCrop.width);
  const Result result = VLMZPH_SetCaliTransParam(engine, kCaliTransKind, mainCrop, auxCrop, {}, mainScale, auxScale);
  LogLevel2("VLMZPH_SetCaliTransParam return = %ld", result);
  return result;
}

/// A disparity size from the tuning overrides, set before the engine builds its maps.
void HandOverConfiguredDispSize(const IQConfig& config, EngineContext* engine, Size main) {
  if (!config.bEnable || !config.bSetDispResolution) return;
  const Size disparity = config.dispResolution;
  LogLevel2("VLMZPH_SetDispResolution %dx%d,%dX%d return = %ld", main.width, main.height, disparity.width,
            disparity.height, VLMZPH_SetDispResolution(engine, main, disparity));
}

/// Sets bCaliTransSet once the engine has accepted a decoded calibration and the crops.
void VLM_ZEPH_SetCaliTransParam(VozirevSession& session, Size main, Size aux, int32_t degree) {
  const AutoPerfTimer timer(__func__);
  EngineContext* engine = session.hEnhancer.get();
  if (session.stCaliParams == StereoCalibParams{}) return;
  LogLevel2("VLMZPH_SetCaliData return value=: %ld",
            VLMZPH_SetCaliData(engine, &session.stCaliParams, sizeof session.stCaliParams));
  if (session.bDistortionValid && session.i32CamereMode == kCameraModeWithProfiles) HandOverDistortion(session, engine);
  HandOverConfiguredDispSize(session.m_IQConfig, engine, main);
  if (session.i32MainWidth_CropNoScale < 1 || session.i32AuxWidth_CropNoScale < 1) return;

  Result result = HandOverCrops(session, engine, main, aux);
  if (DispDriver_IsRightAngle(degree)) {
    result = VLMZPH_CalCaliData(engine, main, aux);
    LogLevel2("VLMZPH_CalCaliData return = %ld", result);
  } else {  // the diagonal driver builds its maps itself
    LogLevel2("VLMZPH_CalCaliData_Diagonal main Width=%d,Height=%d,Aux Width=%d,Height=%d,ImageDegree=: %d", main.width,
              main.height, aux.width, aux.height, degree);
    LogLevel2("VLMZPH_CalCaliData_Diagonal return = %ld", result);
  }
  session.bCaliTransSet = result == POK;
}

void ZEPH_SetCaptureFlags(const VozirevSession& session) {
  EngineContext* engine = session.hEnhancer.get();
  const int64_t hdr = session.i32CaptureMode == VLM_ZEPH_HDR_MODE;
  const int64_t lowLight = session.i32CaptureMode == VLM_ZEPH_LLS_MODE;
  const auto& [enable, smallFacesOnly] = session.stTuneParam.antiCornerDistortion;
  VLMZPH_SetIsHDRInput(engine, static_cast<int32_t>(hdr));
  LogLevel2("VLMZPH_SetIsHDRInput i32HDRScene = %d,bHDRInput = %ld", session.i32CaptureMode, hdr);
  VLMZPH_SetLLSMode(engine, lowLight);
  LogLevel2("VLMZPH_SetLLSMode LLSMode = %d,bLLSMode = %ld", session.i32CaptureMode, lowLight);
  VLMZPH_SetKeepSeg(engine, session.bKeepSeg);
  VLMZPH_SetAntiCornerDistortionParam(engine, enable, smallFacesOnly);
  LogLevel2("VLMZPH_SetAntiCornerDistortionParam %d,%d", enable, smallFacesOnly);
}

/// A face that only touches the right or the bottom edge goes too.
void DropFacesOutside(CaptureMetadata& metadata, Size image) {
  int kept = 0;
  for (int i = 0; i < metadata.facenum; ++i) {
    const Rect face = metadata.faceRects[i];
    if (Rect_IsEmpty(face) || !Rect_IsInside(face, {image.width - 1, image.height - 1})) continue;
    metadata.faceRects[kept] = face;
    metadata.faceOrients[kept++] = metadata.faceOrients[i];
  }
  metadata.facenum = kept;
}

bool HoldsCentreOf(const Rect& outer, const Rect& inner) {
  const int64_t x = (int64_t{inner.left} + inner.right) / 2, y = (int64_t{inner.top} + inner.bottom) / 2;
  return outer.left <= x && x <= outer.right && outer.top <= y && y <= outer.bottom;
}

/// Where a found face lies on one that the caller gave, the caller's orientation stands: the scan keeps to the first
/// turn in which it finds a face, and may take an upright face for one upside down.
void KeepCallerOrientations(const CaptureMetadata& caller, const FaceBoxList& found, std::span<int32_t> foundCodes) {
  const std::span<const Rect> given(caller.faceRects.data(), static_cast<size_t>(caller.facenum));
  for (size_t i = 0; i < found.boxes().size(); ++i) {
    const Rect& face = found.rects[i];
    const auto same = std::ranges::find_if(
        given, [&](const Rect& callers) { return HoldsCentreOf(callers, face) || HoldsCentreOf(face, callers); });
    if (same != given.end()) foundCodes[i] = caller.faceOrients[same - given.begin()];
  }
}

DisparityParam DescribeCapture(const CaptureMetadata& metadata) {
  DisparityParam param{.lImgDegre = metadata.lImgDegre, .fFov = kFieldOfViewDegrees};
  param.faceParam = {metadata.faceRects.data(), metadata.faceOrients.data(), std::min(metadata.facenum, kMaxRunFaces)};
  param.handParam = {metadata.handRects.data(), metadata.handValues.data(), metadata.handCount};
  return param;
}

/// A failed detection finds nobody.
BodyList DetectBodies(VozirevSession& session, const PlaneImage& main) {
  if (session.pBodyDetector->DoDetection(main, session.i32RollDegree) != POK) return {};
  const BodyDetResult& found = session.pBodyDetector->result();
  for (int i = 0; i < found.count; ++i) {
    const Rect& body = found.rects[i];
    LogLevel2("sdkDisparityParam.bodyParam.prtBody[%d,%d,%d,%d],BodyScores [%f]", body.left, body.top, body.right,
              body.bottom, found.scores[i]);
  }
  return {found.rects.data(), found.scores.data(), found.count};
}

int32_t ZEPH_MaxFaceArea(const FaceBoxList& faces) {
  int64_t largest = faces.empty() ? kAreaWithoutFace : 0;
  for (const Rect& face : faces.boxes()) largest = std::max(largest, int64_t{Rect_Width(face)} * Rect_Height(face));
  return SaturateCast<int32_t>(largest);
}

/// At the two known widths an unknown height has no small faces. An unknown width gives PERR_INVALID_ARG, and still a
/// threshold.
Result ZEPH_FaceAreaThreshold(int32_t& threshold, Size image) {
  constexpr Size kKnownSizes[] = {{3024, 3024}, {4032, 1908}, {4032, 2268}, {4032, 3024}};
  const bool knownWidth = std::ranges::count(kKnownSizes, image.width, &Size::width) != 0;
  threshold = !knownWidth || std::ranges::count(kKnownSizes, image) != 0 ? kSmallFaceArea : 0;
  return knownWidth ? POK : PERR_INVALID_ARG;
}

bool HasOnlySmallFaces(const FaceBoxList& faces, Size image) {
  const int32_t area = ZEPH_MaxFaceArea(faces);
  LogLevel2("i32MaxFaceArea = %d, nRet = %ld", area, Result{POK});
  int32_t threshold = 0;
  const Result result = ZEPH_FaceAreaThreshold(threshold, image);
  LogLevel2("i32FaceAreaThreshold = %d, nRet = %ld", threshold, result);
  return area <= threshold;
}

Result RunDriver(EngineContext* engine, const PlaneImage& main, const PlaneImage& aux, const DisparityParam& param) {
  LogLevel2("VLMZPH_CalcDisparityMap sdkDisparityParam.lImgDegre = %d", param.lImgDegre);
  const bool rightAngle = DispDriver_IsRightAngle(param.lImgDegre);
  const Result result =
      (rightAngle ? VLMZPH_CalcDisparityMap : VLMZPH_CalcDisparityMap_Diagonal)(engine, &main, &aux, &param);
  LogLevel2("VLMZPH_CalcDisparityMap%s return = %ld", rightAngle ? "" : "_Diagonal", result);
  return result;
}

}  // namespace

bool ZEPH_IsDisparityRequest(const PlaneImage* main, const PlaneImage* aux, const FaceInfo* faces) {
  return main && aux && faces && PixelFormat_IsSemiPlanar420(main->u32Format) && aux->u32Format == main->u32Format &&
         PlaneImage_IsValid(*main) && PlaneImage_IsValid(*aux);
}

Result VLM_ZEPH_CalcDisparityData_Inter(VozirevSession& session, const PlaneImage& main, const PlaneImage& aux,
                                        const char* dumpFolder) {
  const AutoPerfTimer timer(__func__);
  CaptureMetadata& metadata = session.stMetadata;
  const Size size = PlaneImage_Size(main);
  ++session.i32CalcCount;
  session.llCalcTime = Clock_WallMillis();
  LogLevel2("VLM_ZEPH_CalcDisparityData_Inter Print Image:Main,Aux");
  session.i32MainWidth = size.width;
  session.i32MainHeight = size.height;

  if (!session.bCaliTransSet) VLM_ZEPH_SetCaliTransParam(session, size, PlaneImage_Size(aux), metadata.lImgDegre);
  if (!session.bCaliTransSet) {
    LogLevel2("VLM_ZEPH_SetCaliTransParam Error ,Not Setted!!!!");
    return PERR_GENERAL;
  }
  ZEPH_SetCaptureFlags(session);
  DropFacesOutside(metadata, size);
  DisparityParam param = DescribeCapture(metadata);
  const FaceBoxList callerFaces = param.faceParam;
  DoFaceDetection(session, main, param);
  KeepCallerOrientations(metadata, param.faceParam, session.pFaceOrients);
  if (param.faceParam.empty()) param.faceParam = callerFaces;
  ZEPH_HandOverDepthCamera(session, session.hEnhancer.get());
  if (param.handParam.empty()) DoHandDetection(session, main, param);
  param.bodyParam = DetectBodies(session, main);
  session.bSmallFace = HasOnlySmallFaces(param.faceParam, size);
  if (dumpFolder) ZEPH_DumpDisparityInputs({dumpFolder, session.llCalcTime}, main, aux, metadata, session);
  return RunDriver(session.hEnhancer.get(), main, aux, param);
}

}  // namespace zeph

ZephResult VLM_ZEPH_CalcDisparityData(ZephHandle handle, const PlaneImage* mainImage, const PlaneImage* auxImage,
                                      const FaceInfo* faces) {
  using namespace zeph;
  return Exported(__func__, [&]() -> Result {
    if (!handle || !mainImage || !auxImage) {
      LogLevel2("VLM_ZEPH_CalcDisparityData PNull == hEnhancer!!!");
      return PERR_INVALID_ARG;
    }
    if (!ZEPH_IsDisparityRequest(mainImage, auxImage, faces)) return PERR_INVALID_ARG;
    handle->stTuneParam = {};
    handle->stMetadata = MetadataOf(*faces);
    const Result result = VLM_ZEPH_CalcDisparityData_Inter(*handle, *mainImage, *auxImage);
    LogLevel1("VLM_ZEPH_CalcDisparityData return=%ld", result);
    return result;
  });
}
