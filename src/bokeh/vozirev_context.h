// The state of the bokeh renderer for one picture.
//
// Three sizes occur: that of the source, the work size at which the blur is rendered, and that of the disparity map.
#pragma once

#include <span>

#include "base/owners.h"
#include "base/task_pool.h"
#include "bokeh/frame.h"
#include "bokeh/kernels/disc_kernel.h"
#include "engine/image/image_mat.h"
#include "engine/image/owned_image.h"

namespace zeph {

/// Any other value of i32VozirevMethod renders like kRenderPathGather.
enum VozirevRenderPath : int32_t {
  kRenderPathGather = 0,    ///< one gather, no light spots
  kRenderPathScatter = 1,   ///< one gather, then the light spots
  kRenderPathTwoLayer = 2,  ///< two gathers, one over the other, then the light spots
};

/// The render variant whose light spots take the caller's shape.
inline constexpr int32_t kRenderVariantArtBokeh = 4;

/// Where highlights are looked for; higher modes look for none. kShineModeSource also does without the subject map.
enum VozirevShineMode : int32_t { kShineModeWork = 0, kShineModeSource = 1 };

inline constexpr int kVozirevReciprocalBits = 22;

/// The pixels that the gather takes at a time.
inline constexpr int kVozirevGatherLanes = 16;

/// How texture is put back into the blur.
struct VozirevNoiseParam {
  int32_t mode = 0;             ///< 1 restores the source's detail, 2 adds grain
  int32_t detailThreshold = 3;  ///< the largest difference from the local mean that is restored
  int32_t detailRadius = 2;
  float grainStrength = 3.0f;  ///< standard deviation in grey levels, up to 20
  float grainSparsity = 0.0f;  ///< the share of pixels without grain, below 1
  bool grainEverywhere = true;
  int32_t grainFilter = 0;  ///< 0 none, 1 median of three, 2 median of five, 3 Gaussian
};

/// What counts as a light spot. Set by Vozirev_SetSpotThresholds and Vozirev_SetSpotParams.
struct VozirevSpotTuning {
  int32_t lumaThreshold = 0;
  int32_t pixelThreshold = 0;  ///< a picture suits art bokeh with more spot pixels and regions than these
  int32_t regionThreshold = 0;
  int32_t minArea = 0;     ///< in pixels
  float areaFraction = 0;  ///< the largest spot, as a share of the picture
  float growth = 0;        ///< how much larger its glow may be
  float maxAspect = 0;
  float minFill = 0;  ///< the share of its bounding box
};

struct VozirevSpotStats {
  int32_t pixels = 0;
  int32_t regions = 0;
  bool suitsArtBokeh = false;
};

/// The engine's settings, under the engine's names.
struct VozirevSettings {
  // Fixed for the life of a context. Those down to bColorSpot are needed by Vozirev_AllocWorkImages.
  bool lFullSizeRender = false;
  int32_t i32VozirevMethod = kRenderPathGather;
  bool i32CapturePolicyFlag = false;
  int32_t i32MaxBlurLevel = 0;  ///< already halved under bHalfBlur
  bool bHalfBlur = false;
  bool bColorSpot = false;
  int32_t i32ShineMode = kShineModeWork;  ///< stored by Vozirev_AllocWorkImages
  bool i32ZoomEffectFlag = false;
  float fBlurGamma = 1.0f;
  int32_t i32BlurGain = 0;     ///< of the side below the focus index, in sixteenths
  int32_t i32BlurCap = 0;      ///< of that side, in tenths of the top level
  int32_t i32RenderTuneA = 0;  ///< the gain and the radius with which the rims of light spots are sharpened
  int32_t i32RenderTuneB = 0;
  bool lRenderWordA = true;  ///< when false, discs are interpolated only under the spot blend mask in every shine mode
  bool lSubjectA = false;    ///< the refinement found narrow structures at the face
  std::span<const Rect> faceRects;            ///< borrowed; in map pixels, and not clipped
  std::span<const int32_t> faceOrientations;  ///< borrowed; one for each rectangle

  // Set before each render.
  int32_t i32RenderVariant = 0;
  int32_t i32SpotA = 3;    ///< the width of the highlight ramp, in per cent of the luma range
  int32_t i32SpotB = 128;  ///< its height
  int32_t i32BokehShapeRotation = 0;
  float fDOFValue = 0;  ///< 0 when the depth-of-field mode is off
  VozirevNoiseParam noise;
  VozirevSpotTuning spotTuning;
  const Rect* portraitRect = nullptr;      ///< borrowed: where the portrait mask lies in the map
  const ImageMat* portraitMask = nullptr;  ///< borrowed; may be empty
};

/// The images of the current call. Those in BGR24 or RGB24 are stood in for by NV21 images of our own.
struct VozirevBindings {
  VozirevConstFrame source;
  VozirevFrame destination;
  uint32_t sourceFormat = 0;  ///< the caller's formats; 0 while nothing is bound
  uint32_t destinationFormat = 0;
  OwnedImage internalSource;
  OwnedImage internalDestination;
};

/// At the work size, unless their names say otherwise.
struct VozirevPlanes {
  // Made from the source and the disparity map when the context is created.
  VozirevOwnedFrame work;
  Plane<uint8_t> mapSizeLuma;
  Plane<Pixel3> mapSizeColor;  ///< BGR, as a guide only: the chroma of an NV12 source is read as if it were NV21
  Plane<uint8_t> edgeMask;     ///< not 0 along the edges of the disparity map

  // Written by the level stages.
  Plane<uint8_t> levelIndexMap;      ///< map size; allocated by Vozirev_BuildLevelIndexMap
  Plane<uint8_t> levelMap;           ///< the blur level of each pixel, which is also the depth mask after a refocus
  Plane<uint8_t> subjectMap;         ///< map size; 255 is certainly the subject
  Plane<uint8_t> subjectRegionMask;  ///< not 0 around accepted subjects

  // Written by the spot stages.
  Plane<uint8_t> highlightMap;   ///< 0..i32SpotB
  Plane<uint8_t> gateMap;        ///< not 0 on bright regions that are no spots; absent under the capture policy
  Plane<uint8_t> spotMap;        ///< the strength of each pixel's stamp, from 2 on; only on paths with light spots
  Plane<uint8_t> spotBlendMask;  ///< not 0 where Vozirev_GatherDisc interpolates between discs
  Plane<uint16_t> spotWeights;   ///< each pixel's say in the gather

  VozirevOwnedFrame output;  ///< the blurred work image
};

/// What the blur-level curve of the last mask stage came to.
struct VozirevLevelRange {
  int32_t inFocusLevel = 0;      ///< L0: levels below it stay sharp
  int32_t topLevel = 0;          ///< Lmax, at most 255
  float disparityScaleSpan = 0;  ///< level indices per disparity step; written with the level-index map
  uint8_t disparityLow = 0;      ///< the map's percentiles at 20 per mille
  uint8_t disparityHigh = 255;
};

/// Summed-area tables, modulo 2^32, of a plane within a border of half a kernel diameter. Each has a leading row and
/// column of zeros, and packed rows. Spare rows follow, into which the gather's last block may read.
struct VozirevSumTables {
  Plane<uint32_t> weights;
  Plane<uint32_t> weightedValues;  ///< one entry per sample, so two per chroma pair
};

/// The kernels and tables of one gather: that of the luma, or that of the half-size chroma.
struct VozirevKernelSet {
  Vector<DiscKernel> kernels;  ///< kernel i has the radius i + 1
  int32_t diameter = 0;        ///< odd
  int32_t layerDiameterA = 0;  ///< of the two layers of kRenderPathTwoLayer
  int32_t layerDiameterB = 0;
  VozirevSumTables sums;

  int count() const { return static_cast<int>(kernels.size()); }
};

/// Rebuilt for the kernel diameter of each render.
struct VozirevKernels {
  VozirevKernelSet fullSize;
  VozirevKernelSet halfSize;
  int32_t shapeDiameter = 0;
  Vector<Plane<uint8_t>> shapeMasks;  ///< mask i is 3 + 2i pixels square; shapeDiameter / 2 of them
  Plane<uint8_t> shapeImage;          ///< the caller's shape or a disc; it stays until it is replaced
};

struct VozirevContext : VozirevSettings, VozirevBindings, VozirevPlanes, VozirevLevelRange, VozirevKernels {
  TaskPool* pool = nullptr;          ///< borrowed
  Arena scratch;                     ///< for whatever lives no longer than a stage
  Buffer<uint32_t> reciprocalTable;  ///< 2^22 / i, and 0 at 0
  VozirevSpotStats spotStats;

  MemMgr* memory() const { return scratch.manager(); }
  Size workSize() const { return work.luma.size(); }
  bool rendersSpots() const {
    return i32VozirevMethod == kRenderPathScatter || i32VozirevMethod == kRenderPathTwoLayer;
  }
};

}  // namespace zeph
