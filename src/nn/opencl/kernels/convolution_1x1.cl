// Convolution with a 1 x 1 window and a STRIDE of 1 or 2. A weight texel serves four input channels.
// The arguments are those of convolution.cl.

float4 readSamples(INPUT_MAP in, int texel, int y, int channel) {
#if STRIDE == 2
  return (float4)(readTexel(in, 2 * texel, 2 * y, channel).even, readTexel(in, 2 * texel + 1, 2 * y, channel).even);
#else
  return readTexel(in, texel, y, channel);
#endif
}

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, WEIGHTS weights, PARAMETERS bias, PARAMETERS slopes,
                           float ceiling, int4 inSides, int firstInput, int firstOutput, TILED) {
  if (isBeyond(tileIndex(), grid)) return;
  const int3 corner = tileIndex() * (int3)(1, ROWS, CHANNELS);

  float4 sums[CHANNELS][ROWS] = {0};
  for (int i = 0; i < inSides.z; i += 4) {
    float4 samples[ROWS][4];
    UNROLLED for (int k = 0; k < 4; ++k) {
      UNROLLED for (int r = 0; r < ROWS; ++r) {
        samples[r][k] = i + k < inSides.z ? readSamples(in, corner.x, corner.y + r, firstInput + i + k) : 0.0f;
      }
    }
    UNROLLED for (int c = 0; c < CHANNELS; ++c) {
      const float4 w = readWeights(weights, i / 4, firstOutput + corner.z + c);
      UNROLLED for (int r = 0; r < ROWS; ++r) {
        sums[c][r] += samples[r][0] * w.x + samples[r][1] * w.y + samples[r][2] * w.z + samples[r][3] * w.w;
      }
    }
  }

  UNROLLED for (int c = 0; c < CHANNELS; ++c) {
    const int channel = firstOutput + corner.z + c;
    UNROLLED for (int r = 0; r < ROWS; ++r) {
      if (!isInside(sides, corner.x, corner.y + r, corner.z + c)) continue;
      writeTexel(out, corner.x, corner.y + r, channel, activate(sums[c][r] + bias[channel], slopes, channel, ceiling));
    }
  }
}
