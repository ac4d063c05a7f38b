// The approximations of full-range BT.601, on rows of single channels. They differ by a few levels, and each format
// pair keeps its own.
#pragma once

#include "base/convert/channel_rows.h"

namespace zeph {

enum class ColorFormula {
  kNone,           ///< the channels keep their values
  kEncode,         ///< luma in Q6, and chroma from its differences to blue and red
  kEncodeFloat,    ///< truncated
  kEncodeCoarse,   ///< as kEncode, with chroma gains of 1/2 and 7/8
  kEncodeQ5,       ///< as kEncode, with a red gain of 23/32
  kDecodeRounded,  ///< Q5
  kDecodeFloored,  ///< Q5, each chroma term floored by itself
  kDecodeFloat,    ///< truncated
  kDecodeQ14,      ///< rounded
};

constexpr bool ColorFormula_Decodes(ColorFormula formula) { return formula >= ColorFormula::kDecodeRounded; }
constexpr bool ColorFormula_Encodes(ColorFormula formula) {
  return formula != ColorFormula::kNone && !ColorFormula_Decodes(formula);
}

void ColorFormula_EncodeLuma(ColorFormula formula, ChannelInputs<3> rgb, uint8_t* luma, int count);

/// `count` samples of U and V, from every pixel (`shift` 0) or every second one (1) and its encoded luma.
void ColorFormula_EncodeChroma(ColorFormula formula, ChannelInputs<3> rgb, const uint8_t* luma, int shift,
                               ChannelOutputs<2> uv, int count);

/// There is one U and one V for each pixel.
void ColorFormula_Decode(ColorFormula formula, ChannelInputs<3> yuv, ChannelOutputs<3> rgb, int count);

}  // namespace zeph
