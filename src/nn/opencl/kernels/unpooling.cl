// Puts each pooled value where its 2 x 2 block of the reference has its first maximum, and 0 everywhere else.

// The two values of one row of a block whose reference values are `block`, in row-major order.
float2 placeInRow(float value, float4 block, int row) {
  int best = 0;
  for (int i = 1; i < 4; ++i) best = lane(block, i) > lane(block, best) ? i : best;
  return 2 * row + (int2)(0, 1) == best ? (float2)value : 0.0f;
}

__kernel void qvKernelName(INPUT_MAP pooled, INPUT_MAP reference, OUTPUT_MAP out, int4 pooledSides,
                           int4 referenceSides, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 values = readColumnsOr(0.0f, pooled, pooledSides, 2 * texel, y / 2, channel);
    const float4 upper = readColumnsOr(-FLT_MAX, reference, referenceSides, 4 * texel, y & ~1, channel);
    const float4 lower = readColumnsOr(-FLT_MAX, reference, referenceSides, 4 * texel, y | 1, channel);
    const float2 left = placeInRow(values.x, (float4)(upper.lo, lower.lo), y & 1);
    const float2 right = placeInRow(values.y, (float4)(upper.hi, lower.hi), y & 1);
    writeTexel(out, texel, y, channel, (float4)(left, right));
  }
}
