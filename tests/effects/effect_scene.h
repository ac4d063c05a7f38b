/*
 * Provides the picture, mask and destination that effect tests share, along with one call that
 * runs an effect from creation to output. Callers cut the subject out of the mask first, then
 * render, then measure the change between source and result. The methods are const yet write
 * pixels, because the planes are views on memory the images hold.
 */
#pragma once

#include <functional>

#include "effects/types/effect_types.h"
#include "support/images.h"

namespace zeph::test {

/// A grey NV21 source, a destination, and a mask that is 200 but for the rectangles cut out of it.
struct EffectScene {
  EffectScene(Size size, const std::function<int(int, int)>& lumaAt, uint32_t format = PIXEL_NV21)
      : source(format, size.width, size.height),
        result(format, size.width, size.height, 2),
        mask(PIXEL_GRAY, size.width, size.height) {
    for (int y = 0; y < source.plane(0).height; ++y) {
      // The function is asked once per element of the plane. In a packed format that is a byte,
      // not a pixel, so x has to be divided by the bytes per pixel.
      for (int x = 0; x < source.plane(0).width; ++x)
        source.plane(0).at(x, y) = cv::saturate_cast<uint8_t>(lumaAt(x, y));
    }
    View_Fill(source.plane(1), 128);
    View_Fill(mask.plane(0), 200);
  }

  void cutSubject(const Rect& box) const { View_Fill(mask.plane(0).crop(box), 0); }

  template <typename Param>
  Result render(int32_t type, const Param& param, std::span<const LsFace> faces = {}) const {
    const Owned<LsEffect> effect = LsEffect_Create(type);
    RETURN_IF_FAILED(effect->SetEffectParam(&param));
    effect->SetEffectQuality(0);
    effect->SetFaces(faces);
    // The line blurs take the mask as it is. The others derive theirs with the threshold 100,
    // which separates the 0 of a cut from the surrounding 200.
    const bool takesReadyMask = type == kLsLineBlur || type == kLsHalfSizeLineBlur;
    RETURN_IF_FAILED(takesReadyMask ? effect->PrepareMask(&source, &mask, false)
                                    : effect->PrepareEffect(&source, &mask, 100));
    return effect->DoEffect(&source, &mask, &result);
  }

  /// The largest change of luma within `box`.
  double change(const Rect& box) const {
    return cv::norm(AsCvMat(source.plane(0).crop(box)), AsCvMat(result.plane(0).crop(box)), cv::NORM_INF);
  }

  TestImage source, result, mask;
};

// Repeatable, and between 0 and 250 for coordinates inside a picture.
inline int Noise(int x, int y) { return (x * 7919 + y * 104729 + x * y * 31) % 251; }

}  // namespace zeph::test
