// Convolution with a window of KH x KW, a STRIDE and a DILATION, then the Relu if there are slopes.
//
// A launch computes sides.z channels from `firstOutput` on, out of inSides.z channels from `firstInput` on.
// DEPTHWISE: each output has one input. PAD: zeros surround the input, this many of them above and to the left.
// ROW_GAP: the distance between the rows of a tile, chosen so that dilated windows share their input rows.

#ifndef STRIDE
#define STRIDE 1
#endif
#ifndef DILATION
#define DILATION 1
#endif
#ifndef ROW_GAP
#define ROW_GAP 1
#endif

#ifdef PAD
#define READ_INPUT(texel, y, channel) readColumnsOr(0.0f, in, inSides, 4 * (texel), y, channel)
#else
#define PAD 0
#define READ_INPUT(texel, y, channel) readTexel(in, texel, y, channel)
#endif

#ifdef DEPTHWISE
#define SHARERS 1  // output channels that are computed together, because they read the same inputs
#else
#define SHARERS CHANNELS
#endif

#define TAP_TEXELS ((KH * KW + 3) / 4)
#define LEAD_TEXELS ((PAD + 3) / 4)
#define LINE_TEXELS (LEAD_TEXELS + ((4 * TEXELS - 1) * STRIDE + (KW - 1) * DILATION - PAD) / 4 + 1)
#define LINES_PER_TAP (DILATION / ROW_GAP)
#define LINES ((ROWS - 1) * STRIDE + (KH - 1) * LINES_PER_TAP + 1)

// Adds one input channel to a tile. Each line of the input is read once and serves every row whose window holds it.
__attribute__((always_inline)) void addChannel(INPUT_MAP in, int4 inSides, int channel, int2 corner,
                                               float taps[SHARERS][4 * TAP_TEXELS],
                                               float4 sums[SHARERS][ROWS][TEXELS]) {
  UNROLLED for (int l = 0; l < LINES; ++l) {
    const int y = corner.y * STRIDE + l * ROW_GAP - PAD;
    float line[4 * LINE_TEXELS];
    UNROLLED for (int t = 0; t < LINE_TEXELS; ++t) {
      storeTexel(line + 4 * t, READ_INPUT(corner.x * STRIDE - LEAD_TEXELS + t, y, channel));
    }
    UNROLLED for (int r = 0; r < ROWS; ++r) {
      const int below = l - r * STRIDE, tapRow = below / LINES_PER_TAP;
      if (below < 0 || below % LINES_PER_TAP != 0 || tapRow >= KH) continue;
      UNROLLED for (int tap = 0; tap < KW; ++tap) {
        UNROLLED for (int t = 0; t < TEXELS; ++t) {
          const float4 values = everyNth(line + 4 * (LEAD_TEXELS + t * STRIDE) + tap * DILATION - PAD, STRIDE);
          UNROLLED for (int c = 0; c < SHARERS; ++c) sums[c][r][t] += values * taps[c][tapRow * KW + tap];
        }
      }
    }
  }
}

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, WEIGHTS weights, PARAMETERS bias, PARAMETERS slopes,
                           float ceiling, int4 inSides, int firstInput, int firstOutput, TILED) {
  const int3 tile = tileIndex();
  if (isBeyond(tile, grid)) return;
  const int2 corner = (int2)(tile.x * TEXELS, tile.y / ROW_GAP * ROW_GAP * ROWS + tile.y % ROW_GAP);

  for (int first = tile.z * CHANNELS; first < min((tile.z + 1) * CHANNELS, sides.z); first += SHARERS) {
#ifdef DEPTHWISE
    const int source = first / (sides.z / inSides.z), inputs = 1;
#else
    const int source = firstInput, inputs = inSides.z;
#endif
    float4 sums[SHARERS][ROWS][TEXELS] = {0};
    for (int i = 0; i < inputs; ++i) {
      float taps[SHARERS][4 * TAP_TEXELS];
      UNROLLED for (int c = 0; c < SHARERS; ++c) {
        UNROLLED for (int t = 0; t < TAP_TEXELS; ++t) {
          storeTexel(taps[c] + 4 * t, readWeights(weights, i * TAP_TEXELS + t, firstOutput + first + c));
        }
      }
      addChannel(in, inSides, source + i, corner, taps, sums);
    }

    UNROLLED for (int i = 0; i < SHARERS * ROWS * TEXELS; ++i) {
      const int c = i / (ROWS * TEXELS), r = i / TEXELS % ROWS, t = i % TEXELS;
      const int y = corner.y + r * ROW_GAP, channel = firstOutput + first + c;
      if (!isInside(sides, corner.x + t, y, first + c)) continue;
      writeTexel(out, corner.x + t, y, channel, activate(sums[c][r][t] + bias[channel], slopes, channel, ceiling));
    }
  }
}
