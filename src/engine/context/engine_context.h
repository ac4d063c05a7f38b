// All state of the core engine, in groups, so that a stage can ask for just the group that it needs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/owners.h"
#include "base/task_pool.h"
#include "engine/context/calibration_state.h"
#include "engine/context/engine_log.h"
#include "engine/image/image_mat.h"

namespace zeph {

struct GuideGrid;
struct SegNetCtx;
struct VozirevContext;

enum EngineMode : int32_t { kEngineDepthAndRefocus = 1, kEngineRefocusOnly = 2 };

inline constexpr int kMaxFaces = 16;
inline constexpr int kMaxHands = 10;
inline constexpr int kMaxBodies = 5;
inline constexpr int kMaxHandCrops = 3;

/// The depth of a picture and what travels with it in a DisparityMapRecord. Rectangles are in map pixels; those read
/// from a record may lie anywhere, so whoever uses one clips it.
struct DisparityMapState {
  ImageMat pMatDisparity;     ///< 8 bits; small is near
  ImageMat pMatPortraitMask;  ///< 8 bits; stretched over rcPortraitMask
  Rect rcPortraitMask{};
  bool bDisparityReady = false;
  int32_t i32DispMin = 0;
  int32_t i32DispMax = 0;
  int32_t i32MapOffset = 0;  ///< the matcher's least disparity, negated
  int32_t i32MapScale = 0;   ///< its number of disparities; 0 when unknown
  int32_t i32FaceNum = 0;
  std::array<int32_t, kMaxFaces> ai32FaceOrient{};
  std::array<Rect, kMaxFaces> arcFace{};
  int64_t lSubjectA = 0;  ///< the refinement's flag for narrow structures at the face
  int64_t lSubjectB = 0;  ///< and at the top of the subject
};

/// What a disparity run works on. All of it stays empty in a refocus-only engine.
struct DisparityWorkState {
  Arena pWorkBlock;
  MemMgr* hWorkMemMgr = nullptr;  ///< over pWorkBlock, during a run
  const PlaneImage* pMainImg = nullptr;
  const PlaneImage* pAuxImg = nullptr;

  ImageMat pMatBgr;  ///< the main image at the disparity size, turned upright
  ImageMat pMatGray;
  ImageMat pMatUV;
  ImageMat pMatAux;  ///< auxiliary luma, when there is no calibration
  ImageMat pMatRectMainY;
  ImageMat pMatRectMainUV;
  ImageMat pMatRectAux;
  ImageMat pMatSegMask;
  Owned<GuideGrid> pGuideGrid;

  int32_t i32HandNum = 0;
  std::array<int32_t, kMaxHands> ai32HandValue{};
  std::array<Rect, kMaxHands> arcHand{};
  std::array<Rect, kMaxHandCrops> arcHandSegRect{};  ///< the crops that the hand net sees
  int32_t i32BodyNum = 0;
  std::array<float, kMaxBodies> afBodyScore{};
  std::array<Rect, kMaxBodies> arcBody{};
};

struct DisparitySettings {
  int32_t i32DispWidth = 0;
  int32_t i32DispHeight = 0;
  int32_t i32MatchMode = 3;
  int32_t i32CostKind = 1;
  int32_t i32SegParallelMode = 1;  ///< 0 segments inline; 1 and 2 beside the driver
  int64_t bKeepSeg = 1;
  int32_t bHDRInput = 0;
  int64_t lLLSMode = 0;
  int64_t bAntiCorner = 0;  ///< lowers the confidence in the corners
  int64_t lAntiCornerParam = 1;
  int64_t lDriverWord = 0;                                                    ///< for the portrait-mask step
  std::array<int32_t, 8> ai32MatchParam{170, 2, 110, 130, 170, 6, 110, 110};  ///< for the subject-mask step
};

/// Supplies the description and weights of a segmentation model.
struct SegModelLoader;

struct SegmentationNets {
  Owned<SegNetCtx> pPortraitSegNet;
  int32_t i32PortraitSegModelId = -1;
  const SegModelLoader* pPortraitSegLoader = nullptr;
  Owned<SegNetCtx> pFaceSegNet;  ///< despite its name, it segments hands
  int32_t i32FaceSegModelId = 0;
  const SegModelLoader* pFaceSegLoader = nullptr;
};

/// What the matcher needs of an RGB-ToF calibration; VLMZPH_SetRGBToFCaliParam picks them out.
using RgbTofCaliValues = std::array<float, 17>;

struct DepthCameraState {
  int32_t i32DepthUsageState = 0;
  bool pDepthMapIn = false;  ///< whether the depth image takes part in this run
  bool pIRMapIn = false;
  float fDepthDispScale = 0;
  float fDepthDispBias = 0;
  std::array<int32_t, 8> ai32DepthCamParam{};  ///< limits of the valid region
  std::array<float, 2> ai32DepthCamParam2{};   ///< the alignment's shift
  Plane<uint16_t> pDepthCamDepth;
  int32_t i32DepthCamW = 0, i32DepthCamH = 0;
  Plane<uint16_t> pDepthCamIR;
  int32_t i32IRCamW = 0, i32IRCamH = 0;
  std::optional<RgbTofCaliValues> pRgbTofCali;
};

struct RenderSettings {
  int32_t i32VozirevMethod = 2;  ///< the render path
  int32_t i32RenderVariant = 0;  ///< 4 gives the spots the shape of pBokehShape
  int32_t i32BokehShapeRotation = 0;
  int32_t i32CapturePolicyFlag = 0;
  int32_t i32ZoomEffectFlag = 0;
  int64_t bHalfBlur = 0;
  int32_t i32RenderTuneA = 0, i32RenderTuneB = 0;

  float fBlurGamma = 1.2f;
  int32_t i32ShineMode = 0;  ///< 1 halves the blur cap
  int32_t i32BlurGain = 13;  ///< far side, in sixteenths
  int32_t i32BlurCap = 6;    ///< far side, in tenths
  int32_t i32MaxBlurLevel = 100;
  float fBlurCurveWeight = 0.7f;
  int32_t i32BlurAmountHigh = 21, i32BlurAmountLow = 7;
  int32_t i32FallbackBlurLevel = 0;
  float fMinBlurLow = 1.0f, fMinBlurHigh = 4.0f;  ///< blur amounts below which no refocus is done

  int64_t bDOF = 0;
  float fDOFLevel = 0;
  int32_t i32DOFHigh = 25, i32DOFLow = 10;

  int32_t i32SpotA = 3, i32SpotB = 64;
  int64_t bColorSpot = 0;
  int32_t i32ShineTh0 = 10, i32ShineTh1 = 60, i32ShineTh2 = 3;
  int32_t i32SpotTuneA = 24;
  float fSpotTuneB = 2.0f, fSpotTuneC = 3.0f, fSpotTuneD = 0.45f;
  int32_t i32SpotTuneE = 12;

  int32_t i32NoiseMode = 0;
  int32_t i32NoiseWordA = 3, i32NoiseWordB = 2;
  float fNoiseS = 3.0f, fNoiseT = 0.0f;
  int64_t lNoiseN = 1;
  int32_t i32NoiseK = 0;

  // Nothing sets these four.
  int64_t lRenderWordA = 1;
  int32_t i32RenderWordB = 0;
  int64_t lRenderWordC = 0;
  int64_t lFullSizeRender = 0;
};

/// The renderer, and what the last refocus left behind.
struct RenderState {
  Owned<VozirevContext> pVozirevCtx;
  ImageMat pBokehShape;  ///< 8 bits, 71 x 71; empty until a shape is set
  int32_t i32LastSpotA = 0, i32LastSpotB = 0;
  int32_t i32LastRenderVariant = -1;
  float fBlurFactor = 1.0f;
  float fBlurAmount = 0;
  float fDOFValue = 0;
  int64_t lArtBokehState = 0;
  int32_t i32ShineVal1 = 0, i32ShineVal2 = 0;
};

/// A base of its own, listed first, so that the pools outlive everything that may point at them.
struct EnginePools {
  Owned<TaskPool> pPoolBands;  ///< 4 workers: row bands of image work
  Owned<TaskPool> pPoolSeg;    ///< 2 workers: inner work of the segmentation and the guide grid
  Owned<TaskPool> pPoolMatch;  ///< 2 workers: rectification refinement and depth-camera work
  Owned<TaskPool> pPoolAsync;  ///< 1 worker: the one task that runs beside the driver
};

struct EngineContext : EnginePools,
                       DisparityMapState,
                       DisparityWorkState,
                       DisparitySettings,
                       SegmentationNets,
                       CalibrationState,
                       DepthCameraState,
                       RenderSettings,
                       RenderState {
  EngineMode i32Mode = kEngineDepthAndRefocus;
  CheckTimeInfo pCheckTime;
};

}  // namespace zeph
