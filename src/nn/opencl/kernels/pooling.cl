// The maximum or the AVERAGE of windows of KH x KW, a STRIDE apart. The input holds every window whole.

#define LINE_TEXELS ((3 * STRIDE + KW + 3) / 4)

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    float4 sum = 0.0f, largest = -FLT_MAX;
    for (int row = y * STRIDE; row < y * STRIDE + KH; ++row) {
      float line[4 * LINE_TEXELS];
      UNROLLED for (int t = 0; t < LINE_TEXELS; ++t) {
        storeTexel(line + 4 * t, readTexel(in, texel * STRIDE + t, row, channel));
      }
      UNROLLED for (int x = 0; x < KW; ++x) {
        sum += everyNth(line + x, STRIDE);
        largest = max(largest, everyNth(line + x, STRIDE));
      }
    }
#ifdef AVERAGE
    writeTexel(out, texel, y, channel, sum / (KH * KW));
#else
    writeTexel(out, texel, y, channel, largest);
#endif
  }
}
