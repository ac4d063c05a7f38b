// The Relu, with a slope per channel, or per element of a VECTOR.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, PARAMETERS slopes, float ceiling, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
#ifdef VECTOR
    const float4 slope = vload4(texel, slopes);
#else
    const float4 slope = slopes[channel];
#endif
    writeTexel(out, texel, y, channel, rectify(readTexel(in, texel, y, channel), slope, ceiling));
  }
}
