// Creation, reset and destruction of a handle; the version and the project id.
#include "engine/context/lifecycle.h"

#include "api/detect/body_detection.h"
#include "api/detect/face_detection.h"
#include "api/detect/hand_detection.h"
#include "api/logging.h"
#include "api/lowlight/enhancement.h"
#include "api/session.h"
#include "detect/segment/seg_net.h"
#include "engine/drivers/settings.h"
#include "platform/clock.h"

using namespace zeph;

namespace {

constexpr int32_t kSegmentBesideDriver = 2;
constexpr int32_t kStrongMaxBlurLevel = 600;
constexpr int32_t kStrongRenderPath = 1;

// Maps the two strong modes to engine modes and passes other values through unchanged, so for
// those the public number and the engine's must be the same. The session keeps the caller's mode;
// the mapped one goes to Engine_Create alone.
int32_t EngineModeOf(int32_t mode) {
  if (mode == ZEPH_MODE_CAPTURE_STRONG) return kEngineDepthAndRefocus;
  if (mode == ZEPH_MODE_REFOCUS_STRONG) return kEngineRefocusOnly;
  return mode;
}

Result CreateCoreEngine(VozirevSession& session) {
  EngineVersionInfo version;
  VLMZPH_GetVersion(&version);
  LogLevel2("VLMZPH_GetVersion(): %s,%s", version.pVersionText, version.pBuildDate);
  {
    const EngineCallFrame frame(kSpineSource, "VLMZPH_Init", "VLMZPH_Init ");
    RETURN_IF_FAILED(Engine_Create(EngineModeOf(session.i32Mode), session.hEnhancer));
  }
  EngineContext* engine = session.hEnhancer.get();
  LogLevel2("VLMZPH_Init nRet = %ld", Result{POK});
  LogLevel2("VLM_ZEPH_Init hHandle=%p,hHandle->hEnhancer=%p,Mode = %d", &session, engine, session.i32Mode);

  VLMZPH_SetCheckTime(engine, 0, kTimeBudgetMs);
  VLMZPH_SetLogCallback(engine, ZEPH_LogCallback);
  // Both segmentation calls run as arguments of a log function, so they are made at whatever level
  // is set. Their results are logged and not returned: a failure here does not stop the creation.
  LogLevel2("VLMZPH_SetDeepPortraitSegmentationModel nRet = %ld",
            VLMZPH_SetDeepPortraitSegmentationModel(engine, kPortraitSegModelId, SegNet_GetModel12Loader()));
  LogLevel2("VLMZPH_SetPortraitSegmentationParallelMode nRet = %ld",
            VLMZPH_SetPortraitSegmentationParallelMode(engine, kSegmentBesideDriver));
  return POK;
}

Result CreateHandSegmentation(EngineContext* engine) {
  const Result result = VLMZPH_SetFaceSegmentationModel(engine, kHandSegModelId, SegNet_GetModel958Loader());
  if (result != POK) LogLevel2("HandDetection_Imp:: InitHandDetection failed = %ld", result);
  return result;
}

Result CreateBodyDetector(VozirevSession& session) {
  // The detector belongs to the session before Init runs, so one that fails is released with the
  // other engines.
  session.pBodyDetector = MakeOwned<Bodydetection_Imp>();
  const Result result = session.pBodyDetector->Init();
  if (result != POK) LogLevel2("Bodydetection_Imp:: Init failed = %ld", result);
  return result;
}

void ConfigureStrongBlur(EngineContext* engine) {
  VLMZPH_SetMaxBlurLevel(engine, kStrongMaxBlurLevel);
  LogLevel2("VLMZPH_SetMaxBlurLevel:: Maxlevel = %d", kStrongMaxBlurLevel);
  VLMZPH_SetVozirevMethod(engine, kStrongRenderPath);
  LogLevel2("VLMZPH_SetVozirevMethod:: nMethod = %d", kStrongRenderPath);
  VLMZPH_SetHalfBlurFlag(engine, 1);
}

// The core engine comes first because the hand segmentation and the strong blur settings need
// session.hEnhancer. A failed step stops the rest and leaves what exists in the session, which
// VLM_ZEPH_Init_Inter then releases. The outcome of InitHandDetection is not checked.
Result CreateEngines(VozirevSession& session) {
  RETURN_IF_FAILED(CreateCoreEngine(session));
  InitHandDetection(session);
  RETURN_IF_FAILED(CreateHandSegmentation(session.hEnhancer.get()));
  if (const Result result = InitFaceDetection(session); result != POK) {
    LogLevel2("FaceDetection_Imp:: InitFaceDetection failed = %ld", result);
    return result;
  }
  RETURN_IF_FAILED(CreateBodyDetector(session));
  if (const Result result = ZEPH_InitHLowligth(session); result != POK) {
    LogLevel2("Lowlight_Imp:: InitHLowligth failed = %ld", result);
    return result;
  }
  if (session.isStrongMode()) ConfigureStrongBlur(session.hEnhancer.get());
  session.llInitTime = Clock_WallMillis();
  return POK;
}

/// The engines go first, in the order in which their log lines are expected; the record's buffers go with it.
void ReleaseEngines(VozirevSession& session) {
  // Also runs for a creation that stopped halfway, so an engine can be absent here. The check
  // keeps the frame's lines out of the log when no core engine was made.
  if (session.hEnhancer) Framed(kSpineSource, "VLMZPH_Uninit", [&] { session.hEnhancer.reset(); });
  UnInitHandDetection(session);
  UnInitFaceDetection(session);
  session.pLowLightParam.reset();
  session.hLowLight.reset();
  session.pBodyDetector.reset();
  if (!session.mDepthMapScreen.empty()) LogLevel2("VLM_ZEPH_Uninit mDepthMapScreen");
}

Result VLM_ZEPH_Init_Inter(ZephHandle* handle, int32_t mode) {
  const AutoPerfTimer timer(__func__);
  if (!handle) return PERR_INVALID_ARG;
  *handle = nullptr;
  RETURN_IF_FAILED(CatchAsResult([&] { *handle = New<VozirevSession>(); }));
  LogLevel2("VLM_ZEPH_InitEx:: i32Mode = %d", mode);
  LogLevel2("VLM_ZEPH_InitEx");
  (*handle)->i32Mode = mode;

  // Catches here and not just in Exported, because an exception that went past this line would
  // skip the cleanup and leave the caller a half-made handle. The mode is stored before, since
  // CreateEngines reads it.
  const Result result = CatchAsResult([&] { return CreateEngines(**handle); });
  if (result != POK) {
    LogLevel2("VLM_ZEPH_Init1:: failed = %ld", result);
    VLM_ZEPH_Uninit(handle);
  }
  return result;
}

}  // namespace

ZephResult VLM_ZEPH_Init(ZephHandle* handle, int32_t mode) {
  return Exported(__func__, [&] {
    const Result result = VLM_ZEPH_Init_Inter(handle, mode);
    LogLevel1("VLM_ZEPH_Init return=%ld", result);
    return result;
  });
}

// The camera mode is stored after the creation, so CreateEngines cannot depend on it. POK implies
// that `handle` and *handle are not null, which the assignment relies on.
ZephResult VLM_ZEPH_InitEx(ZephHandle* handle, int32_t mode, int32_t cameraMode) {
  const Result result = VLM_ZEPH_Init(handle, mode);
  if (result == POK) (*handle)->i32CamereMode = cameraMode;
  LogLevel1("VLM_ZEPH_Init VLM_ZEPH_InitEx=%ld", result);
  LogLevel1("VLM_ZEPH_Init i32CamereMode=%d", cameraMode);
  return result;
}

// A null pointer or an already null handle gives POK, so a second call through the same variable
// releases nothing. Other copies of the handle are not cleared and must not be used afterwards.
ZephResult VLM_ZEPH_Uninit(ZephHandle* handle) {
  return Exported(__func__, [&] {
    if (handle && *handle) {
      ReleaseEngines(**handle);
      Delete(std::exchange(*handle, nullptr));
    }
    LogLevel1("VLM_ZEPH_Uninit return=%ld", Result{POK});
  });
}

ZephResult VLM_ZEPH_Reset(ZephHandle handle) {
  return ExportedOn(handle, __func__, [&]() -> Result {
    LogLevel2("VLM_ZEPH_Reset hHandle=: %p,hHandle->m_hSDKHandle=%p", handle, handle->hEnhancer.get());
    // The result is held back until the handle's own fields are reset, so they change even when
    // the engine reports a failure. The mode, camera mode and project id are not touched here.
    const Result result = VLMZPH_Reset(handle->hEnhancer.get());
    handle->i32CaptureMode = VLM_ZEPH_LLS_MODE;  // unlike a new handle's, on purpose
    handle->rtHDR = {};
    LogLevel2("VLMZPH_Reset return value=: %ld", result);
    return result;
  });
}

// The record is static: the pointer is the same on each call, and the caller must not free it.
const VersionInfo* VLM_ZEPH_GetVersion(void) {
  static constexpr VersionInfo kVersion{1,
                                        6,
                                        12523,
                                        179,
                                        "Velmora_ZephLens_1.6.125231001.179_#21423-2-B8272",
                                        "06/14/2020",
                                        "Copyright the ZephLens authors."};
  return &kVersion;
}

ZephResult VLM_ZEPH_SetProjectId(ZephHandle handle, int32_t id) {
  return ExportedOn(handle, __func__, [&]() -> Result {
    handle->i32ProjectId = id;
    LogLevel1("VLM_ZEPH_SetProjectId %d", id);
    return POK;
  });
}

int64_t VLM_ZEPH_GetProjectId(void) { return kDefaultProjectId; }
