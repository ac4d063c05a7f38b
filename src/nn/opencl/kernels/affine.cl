// x * factor + addend, with both per channel, or per element of a VECTOR.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, PARAMETERS factors, PARAMETERS addends, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
#ifdef VECTOR
    const float4 factor = vload4(texel, factors), addend = vload4(texel, addends);
#else
    const float4 factor = factors[channel], addend = addends[channel];
#endif
    writeTexel(out, texel, y, channel, readTexel(in, texel, y, channel) * factor + addend);
  }
}
