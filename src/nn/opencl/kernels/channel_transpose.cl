// Reads the channels of `first`, followed by those of `second`, as a matrix of `matrixRows` rows, and transposes it.

__kernel void qvKernelName(INPUT_MAP first, INPUT_MAP second, OUTPUT_MAP out, int firstChannels, int matrixRows,
                           TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const int source = channel % matrixRows * (sides.z / matrixRows) + channel / matrixRows;
    const float4 value = source < firstChannels ? readTexel(first, texel, y, source)
                                                : readTexel(second, texel, y, source - firstChannels);
    writeTexel(out, texel, y, channel, value);
  }
}
