#include "api/depth_camera/rgbd_align.h"

#include <algorithm>

#include "api/logging.h"

namespace zeph {
namespace {

constexpr const char* kSource = "RGBDAlign_Imp";
constexpr int kWorkingBufferBytes = 100 << 20;

Result StartEngine(RgbdAlignRecord& record, Size working, VsdaValidRegion& region) {
  if (record.workingBuffer.allocate(kWorkingBufferBytes) != POK) {
    LogLevel2("Base_VLM_RGBDA_Init PMemAlloc failed.");
    return PERR_NO_MEMORY;
  }
  record.workingMemory =
      Owned<MemMgr>(PMemMgrCreate(record.workingBuffer.data(), record.workingBuffer.size()), {PMemMgrDestroy});
  if (!record.workingMemory) {
    LogLevel2("Base_VLM_RGBDA_Init  PMemMgrCreate failed.");
    return PERR_NO_MEMORY;
  }
  LogLevel2("VSDA_Initialize RGBDALIGN_WORKINGBUFFERSIZE=%d", kWorkingBufferBytes);
  const Result result = Framed(kSource, "VSDA_Initialize", [&] {
    return VSDA_Initialize(record.workingMemory.get(), working, &record.calibration, record.engine);
  });
  LogLevel2("VSDA_Initialize nRet = %ld", result);
  if (result == POK) region = VSDA_GetValidRegion(*record.engine);
  return result;
}

Result CheckImages(std::initializer_list<const PlaneImage*> images) {
  if (std::ranges::any_of(images, [](const PlaneImage* image) { return !image->pPlane[0]; })) return PERR_INVALID_ARG;
  const auto isGray16 = [](const PlaneImage* image) { return image->u32Format == PIXEL_GRAY16; };
  return std::ranges::all_of(images, isGray16) ? POK : PERR_UNSUPPORTED;
}

VsdaCut CutOf(const RgbdCrop& camera) {
  return {camera.crop, static_cast<float>(camera.image.width) / static_cast<float>(camera.crop.width)};
}

}  // namespace

Result Base_VLM_RGBDA_RecalCalibration(const VsdaCalibration& calibration, const RgbdCrop& depth, const RgbdCrop& color,
                                       VsdaCalibration& adapted) {
  const AutoPerfTimer timer(__func__);
  LogLevel2(
      "Base_VLM_RGBDA_RecalCalibration DepthWidthOfCut=%d,DepthHeightOfCut=%d,DepthImgWidth=%d,DepthImgHeight=%d,"
      "ColorWidthOfCut=%d,ColorHeightOfCut=%d,ColorImgWidth=%d,ColorImgHeight=%d",
      depth.crop.width, depth.crop.height, depth.image.width, depth.image.height, color.crop.width, color.crop.height,
      color.image.width, color.image.height);
  if (!depth.crop.width || !depth.image.width || !color.crop.width || !color.image.width) return PERR_INVALID_ARG;
  const VsdaCut depthCut = CutOf(depth), colorCut = CutOf(color);
  LogLevel2("Base_VLM_RGBDA_RecalCalibration fDepthScale=%f,fDColorScale=%f", depthCut.scale, colorCut.scale);
  const EngineCallFrame frame(kSource, "VSDA_ParamTransform");
  adapted = VSDA_ParamTransform(calibration, depthCut, colorCut);
  return POK;
}

Result Base_VLM_RGBDA_Init(Owned<RgbdAlignRecord>& record, Size working, const VsdaCalibration& calibration,
                           VsdaValidRegion& region) {
  const AutoPerfTimer timer(__func__);
  const Result result = CatchAsResult([&] {
    record = MakeOwned<RgbdAlignRecord>();
    record->calibration = calibration;
    return StartEngine(*record, working, region);
  });
  if (result != POK) {
    LogLevel2("Base_VLM_RGBDA_Init:: failed = %ld", result);
    Base_VLM_RGBDA_UnInit(record);
  }
  return result;
}

void Base_VLM_RGBDA_UnInit(Owned<RgbdAlignRecord>& record) {
  const AutoPerfTimer timer(__func__);
  if (record && record->engine) Framed(kSource, "VSDA_Uninitialize", [&] { VSDA_Uninitialize(record->engine); });
  record.reset();
}

Result Base_VLM_RGBDA_Alignment(RgbdAlignRecord& record, const PlaneImage& depth, const PlaneImage& alignedDepth) {
  RETURN_IF_FAILED(CheckImages({&depth, &alignedDepth}));
  const VsdaPlane16 samples = RgbdAlign_Samples(depth);
  const Result result = Framed(kSource, "VSDA_Alignment", [&] {
    return VSDA_Alignment(&samples, *record.engine, RgbdAlign_Samples(alignedDepth));
  });
  if (result != POK) LogLevel2("VSDA_Alignment:: failed = %ld", result);
  return result;
}

Result Base_VLM_RGBDA_IRDepthAlignment(RgbdAlignRecord& record, const PlaneImage& depth, const PlaneImage& ir,
                                       const PlaneImage& alignedDepth, const PlaneImage& alignedIr) {
  RETURN_IF_FAILED(CheckImages({&depth, &ir, &alignedDepth, &alignedIr}));
  const VsdaPlane16 samples = RgbdAlign_Samples(depth);
  const EngineCallFrame frame(kSource, "VSDA_IRDepthAlignment");
  return VSDA_IRDepthAlignment(&samples, &ir, *record.engine, RgbdAlign_Samples(alignedDepth), alignedIr);
}

}  // namespace zeph
