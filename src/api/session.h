// The record behind a handle. A live handle always has its core engine: VLM_ZEPH_Init builds it whole or not at all.
#pragma once

#include <array>
#include <cstdint>

#include "base/owners.h"
#include "detect/hand/hand_detector.h"
#include "engine/context/engine_context.h"
#include "engine/image/owned_image.h"
#include "zephlens.h"

namespace zeph {

class Bodydetection_Imp;
struct LsHandle;
struct LowLightContext;
struct LowLightParam;
struct VFD_Engine;

inline constexpr int32_t kDefaultProjectId = 36;
inline constexpr int64_t kTimeBudgetMs = 4000;
inline constexpr int kMaxCaptureBoxes = 10;
inline constexpr int kMaxRunFaces = 5;

/// What one call knows about its picture.
struct CaptureMetadata {
  Point ptFocus{};
  int32_t bFocusRectValid = 0;
  Rect rtFocus{};
  int32_t i32SceneMode = 0;
  std::array<Rect, kMaxCaptureBoxes> faceRects{};
  std::array<int32_t, kMaxCaptureBoxes> faceOrients{};
  int32_t facenum = 0;
  std::array<Rect, kMaxCaptureBoxes> handRects{};
  std::array<int32_t, kMaxCaptureBoxes> handValues{};
  int32_t handCount = 0;
  int32_t lImgDegre = 0;
  int32_t i32LowlightISO = 0;
  int32_t i32CameraRoll = 0;
};

/// The tuning of one call.
struct VozirevTuneParam {
  std::array<int32_t, 2> antiCornerDistortion{};
  int32_t lBlurIntensity = 0;
};

/// The art-bokeh settings, and overrides for image-quality tuning that no exported function switches on.
struct IQConfig {
  int32_t nVozirevEffectMode = 0;  ///< 4 shapes the light spots
  int32_t nArtBokehDegree = 0;
  bool bEnable = false;  ///< the shape and its turn come from here, not from the caller
  bool bSetDispResolution = false;
  Size dispResolution;
  Size bokehMaskSize;
  std::array<char, 1024> szBokehMaskPath{};
};

/// The cameras, as the caller described them.
struct CameraSetup {
  int32_t i32MainWidth_CropNoScale = 0;
  int32_t i32MainHeight_CropNoScale = 0;
  int32_t i32AuxWidth_CropNoScale = 0;
  int32_t i32AuxHeight_CropNoScale = 0;
  StereoCalibParams stCaliParams{};
  int32_t nCaliType = 0;
  bool bCaliTransSet = false;  ///< the engine has been given all this, which happens once
  bool bDistortionValid = false;
  DistortionProfile fMainDistortion{};
  DistortionProfile fAuxDistortion{};
  int32_t i32ProjectId = kDefaultProjectId;
  int32_t i32CamereMode = 0;
  int32_t i32RollDegree = 0;
};

/// The depth camera's set-up and its last aligned images.
struct DepthCameraSetup {
  std::array<int32_t, 4> stTofCropInfo{};  ///< left width and height, right width and height
  Buffer<uint8_t> pTofCaliData;
  int32_t i32TofCaliSize = 0;
  int32_t i32TofCaliType = 0;
  bool bDepthCamUsed = false;
  OwnedImage stTofImage;
  OwnedImage stIRImage;
  OwnedImage stAlignedDepth;
  std::array<int32_t, 8> stDepthCamParam{};  ///< limits of the valid region
  std::array<float, 2> stDepthCamParam2{};   ///< the alignment's shift
  std::array<double, 64> stRgbTofCaliParam{};
};

/// What the setters record.
struct CapturePolicy {
  int32_t i32CaptureMode = VLM_ZEPH_NORMAL_MODE;
  int32_t mISO = 0;
  int32_t mDeviceMode = 0;
  int32_t bNoiseOn = 0;
  Rect rtHDR{};
  int64_t bKeepSeg = 1;
  int32_t mProceeeMode = 0;  ///< non-zero skips the refocus
  int32_t i32BokehType = 0;
  SpotParam i32SpotParam{3, 5};
  std::array<int32_t, 3> stRealBlurParam{};
  int64_t bDOFChange = 0;
  int32_t i32Level = 0;

  bool bArtBokehOn = false;
  OwnedImage stArtBokehMask;
  IQConfig m_IQConfig;

  int32_t i32EffectMode = ZEPH_EFFECT_NONE;
  int32_t mEffectLevel = 0;
  float fEffectStrength = 0;
  int32_t i32EffectSize = 0;
};

}  // namespace zeph

struct VozirevSession : zeph::CameraSetup, zeph::DepthCameraSetup, zeph::CapturePolicy {
  int32_t i32Mode = 0;     ///< a ZEPH_MODE_ value
  int64_t llInitTime = 0;  ///< wall-clock milliseconds; it stamps the debug dumps

  zeph::Owned<zeph::EngineContext> hEnhancer;
  zeph::Owned<zeph::VFD_Engine> hFaceEngine;
  std::array<zeph::Rect, zeph::kMaxRunFaces> pFaceRects{};
  std::array<int32_t, zeph::kMaxRunFaces> pFaceOrients{};
  zeph::HandDetEngine* hHandEngine = nullptr;  ///< ended by UnInitHandDetection
  zeph::HandDetResult stHandResult;
  zeph::Owned<zeph::Bodydetection_Imp> pBodyDetector;
  zeph::Owned<zeph::LowLightContext> hLowLight;
  zeph::Owned<zeph::LowLightParam> pLowLightParam;  ///< rebuilt by every enhancement

  // The running or last call.
  zeph::CaptureMetadata stMetadata;
  zeph::VozirevTuneParam stTuneParam;
  bool bAutoScale = false;
  zeph::OwnedImage stVozirevOut;
  zeph::Owned<zeph::LsHandle> hEffectEngine;
  zeph::OwnedImage stDepthMaskAfterVozirev;
  zeph::OwnedImage mDepthMapScreen;  ///< nothing fills it

  // The last depth computation.
  uint32_t i32CalcCount = 0;
  int64_t llCalcTime = 0;
  int32_t i32MainWidth = 0;
  int32_t i32MainHeight = 0;
  bool bSmallFace = false;
  zeph::Buffer<uint8_t> pDispMapCopy;  ///< the engine's record, into which the caller's depth image points
  zeph::Buffer<uint8_t> pBlob;

  bool isStrongMode() const { return i32Mode == ZEPH_MODE_CAPTURE_STRONG || i32Mode == ZEPH_MODE_REFOCUS_STRONG; }
};
