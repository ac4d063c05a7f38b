// The segmentation nets, for the OpenCL back end. The build generates their definitions; see docs/models.md.
// Both give two planes of scores of their input's size, the background's first.
#pragma once

#include "nn/model_format.h"

namespace zeph {

struct SegModelInterface {
  int side;  ///< of the square input, in pixels
  const char* input;
  const char* output;
};

/// Takes planes B, G, R of 0..1.
inline constexpr SegModelInterface kPortraitNetInterface{320, "input_1", "conv2d_1/BiasAdd"};
extern const QvrtEmbeddedModel kPortraitNet;

/// Takes planes B, G, R of -128..127.
inline constexpr SegModelInterface kHandMaskNetInterface{288, "data", "out"};
extern const QvrtEmbeddedModel kHandMaskNet;

}  // namespace zeph
