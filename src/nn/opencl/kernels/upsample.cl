// Doubles both sides by repeating values, and scales them by one factor or by one per channel. The tiles cover the
// input.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, PARAMETERS scales, int scaleCount, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 value = readTexel(in, texel, y, channel) * scales[scaleCount == 1 ? 0 : channel];
    for (int row = 2 * y; row < 2 * y + 2; ++row) {
      writeTexel(out, 2 * texel, row, channel, value.xxyy);
      if (4 * texel + 2 < sides.x) writeTexel(out, 2 * texel + 1, row, channel, value.zzww);
    }
  }
}
