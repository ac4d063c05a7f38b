// The Relu of a sum.

__kernel void qvKernelName(INPUT_MAP first, INPUT_MAP second, OUTPUT_MAP out, PARAMETERS slopes, float ceiling, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 sum = readTexel(first, texel, y, channel) + readTexel(second, texel, y, channel);
#ifdef SLOPES
    writeTexel(out, texel, y, channel, rectify(sum, slopes[channel], ceiling));
#else
    writeTexel(out, texel, y, channel, clamp(sum, 0.0f, ceiling));
#endif
  }
}
