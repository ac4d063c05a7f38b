// The exported functions that describe the cameras. They only record; the first depth computation tells the engine.
#include <algorithm>
#include <cstring>
#include <span>

#include "api/debug/dumps.h"
#include "api/logging.h"
#include "api/session.h"
#include "calib/codec/calibration_decode.h"
#include "calib/codec/calibration_encode.h"
#include "calib/codec/folded_size.h"
#include "platform/log.h"

using namespace zeph;

namespace {

constexpr int32_t kStereoCaliType = 3;
constexpr int32_t kCameraModeWithProfiles = 2;

/// What a depth camera's entry must hold; the rest of its record is never used.
constexpr int32_t kDepthCalibrationBytes = 316;

struct BuiltInDistortion {
  int32_t projectId;
  DistortionProfile main;
};

constexpr BuiltInDistortion kBuiltInDistortions[] = {
    {36,
     {0, 0.025935f, 0.1096967f, 0.336445f, 0.66323f, 0.9110733f, 1.277483f, 1.70977f, 1.86593f, 1.99681f, 2.10468f}},
    {37,
     {0, 0.054355f, 0.0961625f, 0.24168f, 0.52491f, 0.8911533f, 1.384842f, 1.696133f, 1.992954f, 2.26438f, 2.32196f}},
};
constexpr DistortionProfile kBuiltInAuxDistortion{0,     1.36f, 1.29f, 1.25f,  1.28f, 1.27f,
                                                  1.31f, 1.22f, 0.19f, -2.69f, -9.07f};

enum class CameraKind { kColor, kDepth, kInfrared };

/// The depth camera and the infrared one have three type numbers each.
CameraKind KindOf(int32_t type) {
  if (type >= ZEPH_CAMERA_DEPTH && type < ZEPH_CAMERA_DEPTH + 3) return CameraKind::kDepth;
  if (type >= ZEPH_CAMERA_IR && type < ZEPH_CAMERA_IR + 3) return CameraKind::kInfrared;
  return CameraKind::kColor;
}

/// The counted entries of a list; nothing when there are more than it has room for, or one is null.
template <typename Entry>
std::optional<std::span<const Entry* const>> EntriesOf(const Entry* const (&list)[ZEPH_MAX_LIST_ENTRIES],
                                                       int64_t count) {
  if (count > ZEPH_MAX_LIST_ENTRIES) return std::nullopt;
  const std::span<const Entry* const> entries(list, std::max<int64_t>(count, 0));
  if (std::count(entries.begin(), entries.end(), nullptr) != 0) return std::nullopt;
  return entries;
}

void VLM_ZEPH_SetCameraImageInfo_Inter(VozirevSession& setup, const CameraImageInfo& info,
                                       const char* dumpFolder = nullptr) {
  const AutoPerfTimer timer(__func__);
  setup.i32MainWidth_CropNoScale = info.i32MainWidth_CropNoScale;
  setup.i32MainHeight_CropNoScale = info.i32MainHeight_CropNoScale;
  setup.i32AuxWidth_CropNoScale = info.i32AuxWidth_CropNoScale;
  setup.i32AuxHeight_CropNoScale = info.i32AuxHeight_CropNoScale;
  if (dumpFolder) ZEPH_DumpCropSizeFile({dumpFolder, setup.llInitTime}, setup);
}

void InstallBuiltInDistortion(VozirevSession& session) {
  if (session.i32CamereMode != kCameraModeWithProfiles) return;
  for (const auto& [projectId, main] : kBuiltInDistortions) {
    if (projectId == session.i32ProjectId)
      VLM_ZEPH_SetDistortionCoef(&session, main.data(), kBuiltInAuxDistortion.data());
  }
}

Result DecodeBlob(const CalibrationData& data, StereoCalibParams& params) {
  OemCalibBlob blob{};
  std::memcpy(blob.data(), data.pCalibData, std::min(data.i32CalibDataSize, kOemCalibBlobBytes));
  CalibrationBlock block{};
  LogLevel2("VLM_CALDATALIB_Encode4OEM %ld",
            VLM_CALDATALIB_Encode4OEM(kCalibTypeOemBlob, blob.data(), blob.size(), block.data(), block.size()));
  const Result result = VLM_CALDATALIB_Decode_Multi_V2_F30(block.data(), block.size(), /*raw=*/false, 0, params);
  LogLevel2("VLM_CALDATALIB_Decode_Multi_V2_F30 %ld", result);
  return result;
}

void LogCalibration(const StereoCalibParams& params) {
  const auto& [tilt, shift, kl, kr, left, right] = params;
  Log_Print(LogPriority::kError, "Velmora_C",
            "VLM_ZEPH_SetCaliData GetCalibrationData Tilt[0]=%f,Tilt[1]=%f,Tilt[2]=%f,"
            "\t\t\t\tShift[0]=%f,Shift[1]=%f,Shift[2]=%f,"
            "\t\t\t\tKL[0]=%f,KL[1]=%f,KL[2]=%f,KL[3]=%f,KL[4]=%f,"
            "\t\t\tKR[0]=%f, KR[1]=%f, KR[2]=%f, KR[3]=%f, KR[4]=%f,"
            "\t\t\tCameraL[0]=%f,CameraL[1]=%f,CameraL[2]=%f,CameraL[3]=%f"
            "\t\t\t,CameraR[0]=%f,CameraR[1]=%f,CameraR[2]=%f,CameraR[3]=%f",
            tilt[0], tilt[1], tilt[2], shift[0], shift[1], shift[2], kl[0], kl[1], kl[2], kl[3], kl[4], kr[0], kr[1],
            kr[2], kr[3], kr[4], left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]);
}

/// A blob that does not decode leaves all 30 values zero.
Result VLM_ZEPH_SetCaliData_Inter(VozirevSession& session, const CalibrationData* data, int32_t caliType) {
  const AutoPerfTimer timer(__func__);
  if (!data || !data->pCalibData || data->i32CalibDataSize <= 0) {
    LogLevel2("VLM_ZEPH_SetCaliData_Inter ERROR!!! %p", data);
    return PERR_INVALID_ARG;
  }
  LogLevel2("VLM_ZEPH_SetCaliData_Inter %p,%d,nCaliType = %d", data->pCalibData, data->i32CalibDataSize, caliType);
  InstallBuiltInDistortion(session);
  session.nCaliType = caliType;
  session.stCaliParams = {};
  const Result result = DecodeBlob(*data, session.stCaliParams);
  LogCalibration(session.stCaliParams);
  return result;
}

void SetCameraCrop(VozirevSession& session, const CameraCropInfo& crop) {
  const auto& [leftWidth, leftHeight, rightWidth, rightHeight, type] = crop;
  const CameraKind kind = KindOf(type);
  if (kind == CameraKind::kInfrared) return LogLevel2("VLM_ZEPH_SetMultiCameraImageInfo IR ");
  if (kind == CameraKind::kDepth) {
    session.stTofCropInfo = {leftWidth, leftHeight, rightWidth, rightHeight};
  } else {
    const CameraImageInfo info{leftWidth, leftHeight, rightWidth, rightHeight};
    VLM_ZEPH_SetCameraImageInfo(&session, &info);
  }
  LogLevel2(
      "VLM_ZEPH_SetMultiCameraImageInfo %s lLeftWidth_CropNoScale=: %d,lLeftHeight_CropNoScale=%d,"
      "lRightWidth_CropNoScale=%d,lRightHeight_CropNoScale=%d",
      kind == CameraKind::kDepth ? "TOF" : "RGB", leftWidth, leftHeight, rightWidth, rightHeight);
}

Result SetCameraCrops(VozirevSession& session, const MultiCameraImageInfo& cameras) {
  LogLevel2("VLM_ZEPH_SetMultiCameraImageInfo pParams->lImgCropinfoNum=%ld ", cameras.lImgCropinfoNum);
  const auto entries = EntriesOf(cameras.pCropInfo, cameras.lImgCropinfoNum);
  if (!entries) return PERR_INVALID_ARG;
  for (const CameraCropInfo* crop : *entries) SetCameraCrop(session, *crop);
  return POK;
}

/// Whether an entry is reason to refuse the whole list: one that VLM_ZEPH_SetCaliData would refuse, or a depth
/// camera's that holds too little.
bool IsMalformed(const CameraCalibration* entry) {
  const CameraKind kind = KindOf(entry->i32CalType);
  if (kind == CameraKind::kDepth) return !entry->pCalibData || entry->i32CalibDataSize < kDepthCalibrationBytes;
  return kind == CameraKind::kColor && (!entry->pCalibData || entry->i32CalibDataSize <= 0);
}

/// The record that the depth alignment reads, copied from the last depth entry of a list.
struct DepthCalibration {
  const CameraCalibration* entry = nullptr;
  Buffer<uint8_t> record;
};

/// Copies the record before anything is stored, so that a failed allocation leaves the handle as it was.
Result PrepareDepthCalibration(std::span<const CameraCalibration* const> entries, DepthCalibration& depth) {
  const auto last = std::find_if(entries.rbegin(), entries.rend(), [](const CameraCalibration* entry) {
    return KindOf(entry->i32CalType) == CameraKind::kDepth;
  });
  if (last == entries.rend()) return POK;
  RETURN_IF_FAILED(depth.record.allocateZeroed(kRgbTofCalibrationBytes));
  std::memcpy(depth.record.data(), (*last)->pCalibData, kDepthCalibrationBytes);
  depth.entry = *last;
  return POK;
}

void SetDepthCalibration(DepthCameraSetup& setup, DepthCalibration& depth) {
  setup.i32TofCaliType = depth.entry->i32CalType;
  setup.i32TofCaliSize = depth.entry->i32CalibDataSize;
  setup.pTofCaliData = std::move(depth.record);
}

/// A depth entry is only logged here; the last one is stored after the walk.
Result SetCalibration(VozirevSession& session, const CameraCalibration& entry) {
  const CameraKind kind = KindOf(entry.i32CalType);
  LogLevel2("VLM_ZEPH_SetMultiCaliData pCaliDatas->pCalData[i]->i32CalType=%d ", entry.i32CalType);
  if (kind == CameraKind::kInfrared) return POK;
  LogLevel2("VLM_ZEPH_SetMultiCaliData pCaliDatas->pCalData[i]->i32CalibDataSize=%d ", entry.i32CalibDataSize);
  if (kind == CameraKind::kDepth) return POK;
  const CalibrationData data{entry.pCalibData, entry.i32CalibDataSize};
  return VLM_ZEPH_SetCaliData(&session, &data);
}

/// A codec's failure on one stereo blob does not stop the walk; the first is returned.
Result SetCalibrations(VozirevSession& session, const MultiCalibrationData& calibrations) {
  const auto entries = EntriesOf(calibrations.pCalData, calibrations.lCalDataNum);
  if (!entries || std::any_of(entries->begin(), entries->end(), IsMalformed)) return PERR_INVALID_ARG;
  DepthCalibration depth;
  RETURN_IF_FAILED(PrepareDepthCalibration(*entries, depth));
  Result firstFailure = POK;
  for (const CameraCalibration* entry : *entries) {
    const Result result = SetCalibration(session, *entry);
    if (firstFailure == POK) firstFailure = result;
  }
  if (depth.entry) SetDepthCalibration(session, depth);
  return firstFailure;
}

}  // namespace

ZephResult VLM_ZEPH_SetCameraImageInfo(ZephHandle handle, const CameraImageInfo* info) {
  return Exported(__func__, [&]() -> Result {
    if (!handle || !info) return PERR_INVALID_ARG;
    VLM_ZEPH_SetCameraImageInfo_Inter(*handle, *info);
    LogLevel1("VLM_ZEPH_SetCameraImageInfo return=%ld", Result{POK});
    return POK;
  });
}

ZephResult VLM_ZEPH_SetCaliData(ZephHandle handle, const CalibrationData* data) {
  return Exported(__func__, [&]() -> Result {
    if (!handle) return PERR_INVALID_ARG;
    const Result result = VLM_ZEPH_SetCaliData_Inter(*handle, data, kStereoCaliType);
    LogLevel1("VLM_ZEPH_SetCaliData return=%ld", result);
    return result;
  });
}

ZephResult VLM_ZEPH_SetMultiCameraImageInfo(ZephHandle handle, const MultiCameraImageInfo* cameras) {
  return Exported(__func__, [&] {
    const Result result = handle && cameras ? SetCameraCrops(*handle, *cameras) : Result{PERR_INVALID_ARG};
    LogLevel2("VLM_ZEPH_SetMultiCameraImageInfo ret=%d ", static_cast<int>(result));
    return result;
  });
}

ZephResult VLM_ZEPH_SetMultiCaliData(ZephHandle handle, const MultiCalibrationData* calibrations) {
  return Exported(__func__, [&] {
    const Result result = handle && calibrations ? SetCalibrations(*handle, *calibrations) : Result{PERR_INVALID_ARG};
    LogLevel2("VLM_ZEPH_SetMultiCaliData ret=%ld ", result);
    return result;
  });
}

ZephResult VLM_ZEPH_SetDistortionCoef(ZephHandle handle, const float mainCamera[11], const float auxCamera[11]) {
  return Exported(__func__, [&]() -> Result {
    if (!handle || !mainCamera || !auxCamera) return PERR_INVALID_ARG;
    std::copy_n(mainCamera, handle->fMainDistortion.size(), handle->fMainDistortion.begin());
    std::copy_n(auxCamera, handle->fAuxDistortion.size(), handle->fAuxDistortion.begin());
    handle->bDistortionValid = true;
    return POK;
  });
}

ZephResult VLM_ZEPH_GetImageSizeInCalibration(ZephHandle handle, int32_t* mainWidth, int32_t* mainHeight,
                                              int32_t* auxWidth, int32_t* auxHeight) {
  if (!handle) return PERR_INVALID_ARG;
  const StereoCalibParams& params = handle->stCaliParams;
  const Size main{CalibValue_Side(params.KL[2]), CalibValue_Side(params.KL[3])};
  const Size aux{CalibValue_Side(params.KR[2]), CalibValue_Side(params.KR[3])};
  if (mainWidth) *mainWidth = main.width;
  if (mainHeight) *mainHeight = main.height;
  if (auxWidth) *auxWidth = aux.width;
  if (auxHeight) *auxHeight = aux.height;
  LogLevel2("VLM_ZEPH_GetImageSizeInCalibration %d,%d,%d,%d", main.width, main.height, aux.width, aux.height);
  return POK;
}

ZephResult VLM_ZEPH_SetCameraRoll(ZephHandle handle, int32_t quarterTurns) {
  return Exported(__func__, [&]() -> Result {
    if (!handle) return PERR_INVALID_ARG;
    LogLevel2("VLM_ZEPH_SetCameraRoll i32Degree=%d ", quarterTurns);
    LogLevel2("VLM_ZEPH_SetCameraRoll hMyHandle=%p,hMyHandle->mhEnhancer=%p", handle, handle->hEnhancer.get());
    LogLevel2("VLM_ZEPH_SetCameraRoll 1");
    if (quarterTurns >= 0 && quarterTurns <= 3) handle->i32RollDegree = 90 * quarterTurns;
    LogLevel2("VLM_ZEPH_SetCameraRoll 2");
    return POK;
  });
}
