// x * (1 + alpha * mean of the squares) ^ -beta, over `size` channels or, WITHIN one, over `size` x `size` values.
// Whatever lies outside the tensor counts as 0.

__kernel void qvKernelName(INPUT_MAP in, INPUT_MAP squares, OUTPUT_MAP out, float alpha, float beta, int size, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    float4 sum = 0.0f;
#ifdef WITHIN
    for (int i = 0; i < size * size; ++i) {
      sum += readColumnsOr(0.0f, squares, sides, 4 * texel + i % size - size / 2, y + i / size - size / 2, channel);
    }
    const float4 mean = sum / (size * size);
#else
    const int first = channel - size / 2;
    for (int c = max(first, 0); c < min(first + size, sides.z); ++c) sum += readTexel(squares, texel, y, c);
    const float4 mean = sum / size;
#endif
    writeTexel(out, texel, y, channel, readTexel(in, texel, y, channel) * exp(-beta * log(1.0f + alpha * mean)));
  }
}
