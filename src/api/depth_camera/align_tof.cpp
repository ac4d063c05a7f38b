#include "api/depth_camera/align_tof.h"

#include "api/depth_camera/rgbd_align.h"
#include "api/image_helpers.h"
#include "api/logging.h"
#include "calib/align/edge_matching.h"
#include "calib/codec/calibration_encode.h"
#include "engine/drivers/calibration_setup.h"
#include "engine/drivers/settings.h"
#include "stereo/depth_camera/fusion_state.h"

namespace zeph {
namespace {

constexpr const char* kSource = "RGBDAlignFun";

// In the unit of the depth samples.
constexpr double kMaxDepth = 6000, kMinDepth = 0, kSpareDepth = 550;

/// One alignment.
struct TofCapture {
  DepthCameraSetup& setup;
  const PlaneImage& main;
  const PlaneImage& depth;
  Size working;
  Owned<RgbdAlignRecord> hAlignEngine;
};

/// A record that is missing or unreadable gives zeros, which the engine refuses.
VsdaCalibration DecodeCalibration(const DepthCameraSetup& setup) {
  CalibrationBlock block{};
  VsdaCalibration values{};
  VLM_CALDATALIB_Encode4OEM(kCalibTypeRgbTof, setup.pTofCaliData.data(), kRgbTofCalibrationBytes, block.data(),
                            kCalibBlockBytes);
  CALDATALIB_GetItemDoubles(block, values, 0);
  return values;
}

void LogCalibration(const char* name, const VsdaCalibration& values) {
  for (int i = 0; i < std::ssize(values); ++i) LogLevel2(" InitAlign %s[%d]= %f \n", name, i, values[i]);
}

Result InitAlign(TofCapture& capture) {
  const AutoPerfTimer timer(__func__);
  DepthCameraSetup& setup = capture.setup;
  const VsdaCalibration stored = DecodeCalibration(setup);
  LogLevel2(" InitAlign pMyHandle->mRGBTOFCalibration.i32CalibDataSize=%d", setup.i32TofCaliSize);
  LogCalibration("stCalibration", stored);

  const auto [colorWidth, colorHeight, depthWidth, depthHeight] = setup.stTofCropInfo;
  VsdaCalibration& adapted = setup.stRgbTofCaliParam;
  RETURN_IF_FAILED(Base_VLM_RGBDA_RecalCalibration(stored, {{depthWidth, depthHeight}, PlaneImage_Size(capture.depth)},
                                                   {{colorWidth, colorHeight}, PlaneImage_Size(capture.main)},
                                                   adapted));
  adapted[kVsdaMaxDepth] = kMaxDepth;
  adapted[kVsdaMinDepth] = kMinDepth;
  adapted[kVsdaSpareDepth] = kSpareDepth;
  LogCalibration("pOutCal", adapted);

  const Result result = Base_VLM_RGBDA_Init(capture.hAlignEngine, capture.working, adapted, setup.stDepthCamParam);
  LogLevel2(" Base_VLM_RGBDA_Init nRet= %ld", result);
  return result;
}

void UnInitAlign(TofCapture& capture) {
  const AutoPerfTimer timer(__func__);
  if (capture.hAlignEngine) Base_VLM_RGBDA_UnInit(capture.hAlignEngine);
}

Result CreateGray16(Size size, OwnedImage& image) {
  return ZEPH_AllocImageLike({PIXEL_GRAY16, size.width, size.height, {}, {2 * size.width}}, image);
}

/// No match means no shift.
EdgeMatchShift FindShift(const TofCapture& capture) {
  EdgeMatchShift shift;
  const Result result = Framed(kSource, "VSDA_edgeMatching", [&] {
    return VSDA_edgeMatching(&capture.main, nullptr, &capture.setup.stAlignedDepth, shift, kEdgeMatchConfidence);
  });
  LogLevel2(" VSDA_edgeMatching ret=%d", static_cast<int>(result));
  LogLevel2(" VSDA_edgeMatching shift_X= %f,shift_Y=%f,score=%f", shift.x, shift.y, shift.score);
  return shift;
}

void Translate(const PlaneImage& src, const PlaneImage& dst, const EdgeMatchShift& shift, const char* callName,
               const char* startName = nullptr) {
  const EngineCallFrame frame(kSource, callName, startName);
  VSDA_translation(RgbdAlign_Samples(src), RgbdAlign_Samples(dst), shift.x, shift.y);
}

/// Unlike AlignImageIRTOF, it does not record the shift.
Result AlignImage(const TofCapture& capture) {
  const AutoPerfTimer timer(__func__);
  const DepthCameraSetup& setup = capture.setup;
  RETURN_IF_FAILED(Framed(kSource, "Base_VLM_RGBDA_Alignment", [&] {
    return Base_VLM_RGBDA_Alignment(*capture.hAlignEngine, capture.depth, setup.stAlignedDepth);
  }));
  Translate(setup.stAlignedDepth, setup.stTofImage, FindShift(capture), "VSDA_translation");
  return POK;
}

Result AlignImageIRTOF(const TofCapture& capture, const PlaneImage& ir) {
  const AutoPerfTimer timer(__func__);
  DepthCameraSetup& setup = capture.setup;
  OwnedImage alignedIr;
  RETURN_IF_FAILED(CreateGray16(capture.working, alignedIr));
  RETURN_IF_FAILED(CreateGray16(capture.working, setup.stIRImage));
  RETURN_IF_FAILED(
      Base_VLM_RGBDA_IRDepthAlignment(*capture.hAlignEngine, capture.depth, ir, setup.stAlignedDepth, alignedIr));
  const EdgeMatchShift shift = FindShift(capture);
  Translate(setup.stAlignedDepth, setup.stTofImage, shift, "VSDA_translation TOF", "VSDA_translation TOF ");
  Translate(alignedIr, setup.stIRImage, shift, "VSDA_translation IR");
  setup.stDepthCamParam2 = {shift.x, shift.y};
  return POK;
}

Result AlignImages(const TofCapture& capture, const PlaneImage* ir) {
  RETURN_IF_FAILED(CreateGray16(capture.working, capture.setup.stTofImage));
  RETURN_IF_FAILED(CreateGray16(capture.working, capture.setup.stAlignedDepth));
  return ir ? AlignImageIRTOF(capture, *ir) : AlignImage(capture);
}

Result AlignCapture(DepthCameraSetup& setup, const PlaneImage* main, const PlaneImage* depth, const PlaneImage* ir) {
  if (!main || !depth) {
    LogLevel2("VLM_ZEPH_AligToF PNull image");
    return PERR_INVALID_ARG;
  }
  if (!PixelFormat_IsSemiPlanar420(main->u32Format) || !PlaneImage_IsValid(*main)) return PERR_INVALID_ARG;
  TofCapture capture{setup, *main, *depth, ZEPH_FitAspect(PlaneImage_Size(*depth), PlaneImage_Size(*main))};
  LogLevel2("VLM_ZEPH_AligToF nw= %d, nh=%d", capture.working.width, capture.working.height);
  const ScopeExit release([&] { UnInitAlign(capture); });
  if (const Result result = InitAlign(capture); result != POK) {
    LogLevel2("InitAlign failed");
    return result;
  }
  const Result result = AlignImages(capture, ir);
  if (result != POK) LogLevel2("AlignImage failed");
  return result;
}

}  // namespace

Result VLM_ZEPH_AligToF(DepthCameraSetup& setup, const PlaneImage* main, const PlaneImage* depth,
                        const PlaneImage* ir) {
  const AutoPerfTimer timer(__func__);
  const Result result = CatchAsResult([&] { return AlignCapture(setup, main, depth, ir); });
  setup.bDepthCamUsed = result == POK;
  if (result != POK) {
    for (OwnedImage* image : {&setup.stTofImage, &setup.stAlignedDepth, &setup.stIRImage}) image->reset();
  }
  return result;
}

void ZEPH_HandOverDepthCamera(const DepthCameraSetup& setup, EngineContext* engine) {
  if (!setup.bDepthCamUsed) {
    VLMZPH_SetDepthUsageState(engine, 0);
    return;
  }
  VLMZPH_SetDepthSourceMode(engine, STEREO_MODE_DEPTH_CAMERA);
  Framed(kSpineSource, "VLMZPH_SetDepthUsageState", [&] { VLMZPH_SetDepthUsageState(engine, kDepthUsageWholeImage); });
  VLMZPH_SetDepthCamParam(engine, setup.stDepthCamParam.data(), setup.stDepthCamParam.size());
  Framed(kSpineSource, "VLMZPH_SetDepthFromDepthCam", [&] { VLMZPH_SetDepthFromDepthCam(engine, &setup.stTofImage); });
  VLMZPH_SetRGBToFCaliParam(engine, setup.stRgbTofCaliParam.data(), setup.stRgbTofCaliParam.size());
  VLMZPH_SetDepthCamParam2(engine, setup.stDepthCamParam2.data(), setup.stDepthCamParam2.size());
  Framed(kSpineSource, "VLMZPH_SetIRFromDepthCam", [&] { VLMZPH_SetIRFromDepthCam(engine, &setup.stIRImage); });
}

}  // namespace zeph
