/*
 * Converts rows between RGB and YUV, with each formula compiled into a loop of its own. The public
 * functions choose the formula once per row, so the pixel loops hold no branch on it. Encoding
 * takes two calls in a fixed order: the luma row first, then chroma, which reads that luma.
 * Decoding centres U and V around 0 and computes all three colours in one pass. Results are
 * clamped to bytes only at the end.
 */
#include "base/convert/color_formulas.h"

#include "base/numeric.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

using enum ColorFormula;

/// Every integer formula but the Q14 one stays within 16 bits. Saying so doubles the pixels per vector.
using Lane = int16_t;
// Does not saturate: the caller must know that the value fits 16 bits.
constexpr Lane Narrow(int value) { return static_cast<Lane>(value); }
constexpr uint8_t ToByte(Lane value) { return static_cast<uint8_t>(Clamp(value, 0, 255)); }

/// The sums of the float formulas lie within +-500.
Lane Truncate(float value) { return Narrow(static_cast<int>(value)); }

struct Chroma {
  Lane u, v;  // around 0
};

struct Rgb {
  Lane r, g, b;
};

// The integer weights add up to 64, so grey keeps its exact value and the sum is at most 64 * 255
// = 16320. For (200, 100, 50) it is 7950, and the luma 124.
template <ColorFormula Formula>
Lane LumaOf(Rgb p) {
  if constexpr (Formula == kEncodeFloat) return Truncate(0.299f * p.r + 0.587f * p.g + 0.114f * p.b);
  return Narrow(19 * p.r + 38 * p.g + 7 * p.b) >> 6;
}

// The integer formulas scale the distance of blue and red from the luma. Even 112 * 255 = 28560
// fits a Lane. The shift rounds down, so a difference of -1 gives -1, not 0. Grey has no
// difference, and both its samples end up as 128.
template <ColorFormula Formula>
Chroma ChromaOf(Rgb p, Lane luma) {
  if constexpr (Formula == kEncodeFloat) {
    return {Truncate(-0.1687f * p.r - 0.3313f * p.g + 0.5f * p.b),
            Truncate(0.5f * p.r - 0.4187f * p.g - 0.0813f * p.b)};
  }
  constexpr int kBlueGainQ7 = Formula == kEncodeCoarse ? 64 : 72;
  constexpr int kRedGainQ7 = Formula == kEncodeCoarse ? 112 : Formula == kEncodeQ5 ? 92 : 91;
  return {Narrow(Narrow(kBlueGainQ7 * (p.b - luma)) >> 7), Narrow(Narrow(kRedGainQ7 * (p.r - luma)) >> 7)};
}

// Rounding the joint green term or flooring its parts gives different levels: for u = v = 1,
// kDecodeRounded has (16 - 34) >> 5 = -1, while kDecodeFloored subtracts 0 twice.
template <ColorFormula Formula>
Rgb RgbOf(Lane y, Chroma c) {
  const auto fromQ5 = [](int term) { return Narrow(term) >> 5; };
  // Stays in int, since a product such as 29049 * 127 is far beyond 16 bits.
  const auto fromQ14 = [](int term) { return (term + 8192) >> 14; };
  if constexpr (Formula == kDecodeRounded) {
    return {Narrow(y + fromQ5(45 * c.v + 16)), Narrow(y + fromQ5(16 - 11 * c.u - 23 * c.v)),
            Narrow(y + fromQ5(57 * c.u + 16))};
  } else if constexpr (Formula == kDecodeFloored) {
    return {Narrow(y + fromQ5(45 * c.v)), Narrow(y - fromQ5(23 * c.v) - fromQ5(11 * c.u)),
            Narrow(y + fromQ5(57 * c.u))};
  } else if constexpr (Formula == kDecodeFloat) {
    return {Truncate(y + 1.402f * c.v), Truncate(y - 0.344f * c.u - 0.714f * c.v), Truncate(y + 1.772f * c.u)};
  } else {
    return {Narrow(y + fromQ14(22987 * c.v)), Narrow(y + fromQ14(-5636 * c.u - 11698 * c.v)),
            Narrow(y + fromQ14(29049 * c.u))};
  }
}

template <ColorFormula Formula>
ZEPH_VECTORISED void EncodeLuma(ChannelInputs<3> rgb, uint8_t* __restrict luma, int count) {
  for (int x = 0; x < count; ++x) luma[x] = ToByte(LumaOf<Formula>({rgb[0][x], rgb[1][x], rgb[2][x]}));
}

template <ColorFormula Formula, int Step>
ZEPH_VECTORISED void EncodeChroma(ChannelInputs<3> rgb, const uint8_t* luma, uint8_t* __restrict u,
                                  uint8_t* __restrict v, int count) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    // Colours and luma are both read at the pixel's own index, so with a step of 2 the luma row
    // must reach pixel 2 * (count - 1).
    const ptrdiff_t x = Step * i;
    const Chroma chroma = ChromaOf<Formula>({rgb[0][x], rgb[1][x], rgb[2][x]}, luma[x]);
    u[i] = ToByte(Narrow(128 + chroma.u));
    v[i] = ToByte(Narrow(128 + chroma.v));
  }
}

template <ColorFormula Formula>
ZEPH_VECTORISED void Decode(ChannelInputs<3> yuv, uint8_t* __restrict r, uint8_t* __restrict g, uint8_t* __restrict b,
                            int count) {
  for (int x = 0; x < count; ++x) {
    const Rgb pixel = RgbOf<Formula>(yuv[0][x], {Narrow(yuv[1][x] - 128), Narrow(yuv[2][x] - 128)});
    r[x] = ToByte(pixel.r);
    g[x] = ToByte(pixel.g);
    b[x] = ToByte(pixel.b);
  }
}

/// Calls body.operator()<formula>(), where `formula` is one of the candidates.
template <ColorFormula... Candidates>
void WithFormula(ColorFormula formula, const auto& body) {
  ((formula == Candidates ? body.template operator()<Candidates>() : void()), ...);
}

}  // namespace

void ColorFormula_EncodeLuma(ColorFormula formula, ChannelInputs<3> rgb, uint8_t* luma, int count) {
  if (formula == kEncodeFloat) return EncodeLuma<kEncodeFloat>(rgb, luma, count);
  // The other encoders differ from kEncode in their chroma gains only, so they share its luma.
  EncodeLuma<kEncode>(rgb, luma, count);
}

void ColorFormula_EncodeChroma(ColorFormula formula, ChannelInputs<3> rgb, const uint8_t* luma, int shift,
                               ChannelOutputs<2> uv, int count) {
  // A formula outside this list matches no candidate, and nothing is written.
  WithFormula<kEncode, kEncodeFloat, kEncodeCoarse, kEncodeQ5>(formula, [&]<ColorFormula Formula>() {
    if (shift == 0) return EncodeChroma<Formula, 1>(rgb, luma, uv[0], uv[1], count);
    EncodeChroma<Formula, 2>(rgb, luma, uv[0], uv[1], count);
  });
}

void ColorFormula_Decode(ColorFormula formula, ChannelInputs<3> yuv, ChannelOutputs<3> rgb, int count) {
  WithFormula<kDecodeRounded, kDecodeFloored, kDecodeFloat, kDecodeQ14>(
      formula, [&]<ColorFormula Formula>() { Decode<Formula>(yuv, rgb[0], rgb[1], rgb[2], count); });
}

}  // namespace zeph
