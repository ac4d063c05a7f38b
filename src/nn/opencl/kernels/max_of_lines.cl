// The largest slope * x + offset. The coefficients are the slopes, then the offsets; a missing offset is 0.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, PARAMETERS coefficients, int slopes, int offsets, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 x = readTexel(in, texel, y, channel);
    float4 largest = -FLT_MAX;
    for (int k = 0; k < slopes; ++k) {
      largest = max(largest, x * coefficients[k] + (k < offsets ? coefficients[slopes + k] : 0.0f));
    }
    writeTexel(out, texel, y, channel, largest);
  }
}
