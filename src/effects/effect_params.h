// The effect types and the records that configure them. Positions are in image pixels and angles in degrees.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace zeph {

enum LsEffectType : int32_t {
  kLsRotateZoomSequence = 1,  ///< RotateZoomParam
  kLsShiftSequence = 2,       ///< ShiftParam
  kLsSpiralSequence = 3,      ///< SpiralParam
  kLsLinearStreak = 20,       ///< LinearStreakParam
  kLsSpinStreak = 21,         ///< SpinParam
  kLsSpinBlurCapture = 31,    ///< SpinParam
  kLsZoomBlurCapture = 32,    ///< ZoomParam
  kLsSpinBlurEffect = 41,     ///< SpinEffectParam
  kLsZoomBlurEffect = 42,     ///< ZoomEffectParam
  kLsSpinBlurByLevel = 51,    ///< SpinParam
  kLsLineBlur = 61,           ///< LineBlurParam
  kLsHalfSizeLineBlur = 62,   ///< LineBlurParam
};

/// In place of a threshold: the mask is used as it is.
inline constexpr uint32_t kLsNoThreshold = 0xFFFFFFFF;

struct SpinParam {
  Point center;
  float fRotateAngle;  ///< the smear reaches this far each way; reduced into [0, 180)
};

struct SpinEffectParam : SpinParam {
  int32_t radiusMode;  ///< 1 narrows the calm disc at the centre
};

struct ZoomParam {
  Point ptAnchor;
  int32_t nBlurSize;  ///< the smear's length at half a diagonal from the anchor; 0 counts as 1
};

struct ZoomEffectParam : ZoomParam {
  float radiusFactor;  ///< scales the sharp zone; 0 counts as 1
};

struct LinearStreakParam {
  float angle;
  int32_t length;  ///< each way
};

struct LineBlurParam {
  int32_t level;        ///< 0 to 100
  int32_t orientation;  ///< 0 along rows, 90 along columns
};

struct RotateZoomParam {
  Point center;
  float angleStep;
  float scale;  ///< per frame; limited to 0.95..1.05
  int32_t frameCount;
};

struct ShiftParam {
  float direction;
  int32_t shift;  ///< per frame
  int32_t frameCount;
};

struct SpiralParam {
  Point center;
  float angleStep;
  float spiralFactor;  ///< the change of radius per radian, in hundreds of pixels
  int32_t frameCount;
};

/// The side of a face on which the top of its head lies.
enum LsFaceOrientation : int32_t { kLsHeadUp = 1, kLsHeadLeft = 2, kLsHeadRight = 3, kLsHeadDown = 4 };

struct LsFace {
  int32_t nFaceOrientation;
  Rect rcFace;
  float fScale;  ///< 0 counts as 1
};

}  // namespace zeph
