// Hand-made segmentation models, for tests that need a mask but no network.
#pragma once

#include "detect/segment/seg_net.h"

namespace zeph::test {

/// The chroma of what kRedModel takes for a person.
inline constexpr uint8_t kPersonU = 100, kPersonV = 190;

inline Result ScoreRedPixels(SegNetCtx& net, const uint8_t* image, float* scores) {
  const int pixels = net.geometry.size.width * net.geometry.size.height;
  for (int i = 0; i < pixels; ++i) {
    scores[i] = 0;
    scores[pixels + i] = image[3 * i + 2] > image[3 * i] + 40 ? 20 : -20;
  }
  return POK;
}

template <auto Forward>
inline constexpr SegModelLoader kModelOf{[](SegNetCtx& net) -> Result {
  net.forward = Forward;
  return POK;
}};

inline Result FailToScore(SegNetCtx&, const uint8_t*, float*) { return PERR_UNSUPPORTED; }

inline constexpr const SegModelLoader* kRedModel = &kModelOf<ScoreRedPixels>;
inline constexpr const SegModelLoader* kFailingModel = &kModelOf<FailToScore>;

}  // namespace zeph::test
