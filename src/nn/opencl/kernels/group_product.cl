// The product of two tensors of which one has fewer channels, which are repeated. The tiles cover that one.

__kernel void qvKernelName(INPUT_MAP few, INPUT_MAP many, OUTPUT_MAP out, int channels, TILED) {
  FOR_EACH_TEXEL(texel, y, first) {
    const float4 factor = readTexel(few, texel, y, first);
    for (int channel = first; channel < channels; channel += sides.z) {
      writeTexel(out, texel, y, channel, factor * readTexel(many, texel, y, channel));
    }
  }
}
