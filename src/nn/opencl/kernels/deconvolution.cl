// Transposed convolution with a square window of side K and a STRIDE, then the Relu if there are slopes. Every output
// gathers what falls on it. The input proper starts at (insetX, insetY) of `in`.
//
// A tile starts on a multiple of the stride and spans at most four input columns, so that its columns meet the same
// taps in every tile.

#define TAP_TEXELS ((K * K + 3) / 4)
#define TILE_WIDTH (4 * TEXELS)

float4 readWeightRun(WEIGHTS weights, int first, int row) {
  const float4 left = readWeights(weights, first >> 2, row);
  if (K % 4 == 0 || (first & 3) + K <= 4) return joinTexels(left, left, first & 3);
  return joinTexels(left, readWeights(weights, (first >> 2) + 1, row), first & 3);
}

// `line` holds the four input columns before the tile's, then the tile's own.
__attribute__((always_inline)) void addLine(const float line[8], WEIGHTS weights, int firstTap, int row,
                                            float sums[TILE_WIDTH]) {
  float taps[K + 3];
  UNROLLED for (int tap = 0; tap < K; tap += 4) storeTexel(taps + tap, readWeightRun(weights, firstTap + tap, row));
  UNROLLED for (int x = 0; x < TILE_WIDTH; ++x) {
    UNROLLED for (int back = 0; back <= (K - 1) / STRIDE; ++back) {
      const int tap = x % STRIDE + back * STRIDE;
      if (tap < K) sums[x] += line[4 + x / STRIDE - back] * taps[tap];
    }
  }
}

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, WEIGHTS weights, PARAMETERS bias, PARAMETERS slopes,
                           float ceiling, int4 inSides, int insetX, int insetY, int groups, TILED) {
  const int firstTexel = tileIndex().x * TEXELS;
  if (firstTexel >= texelsOf(sides)) return;
  const int column = 4 * firstTexel / STRIDE + insetX, inputs = inSides.z / groups;

  FOR_EACH_ROW(y, channel) {
    const int firstInput = channel / (sides.z / groups) * inputs;
    float sums[TILE_WIDTH] = {0};
    for (int tapRow = y % STRIDE, row = y / STRIDE + insetY; tapRow < K; tapRow += STRIDE, --row) {
      for (int i = 0; i < inputs; ++i) {
        float line[8];
        if (K > STRIDE) storeTexel(line, readColumnsOr(0.0f, in, inSides, column - 4, row, firstInput + i));
        storeTexel(line + 4, readColumnsOr(0.0f, in, inSides, column, row, firstInput + i));
        addLine(line, weights, 4 * TAP_TEXELS * i + tapRow * K, channel, sums);
      }
    }
    UNROLLED for (int t = 0; t < TEXELS; ++t) {
      const float4 value = activate(everyNth(sums + 4 * t, 1) + bias[channel], slopes, channel, ceiling);
      if (firstTexel + t < texelsOf(sides)) writeTexel(out, firstTexel + t, y, channel, value);
    }
  }
}
