// Joins two tensors. The second starts at `start` (column, row, channel), which is 0 but for one axis.

__kernel void qvKernelName(INPUT_MAP first, INPUT_MAP second, OUTPUT_MAP out, int4 start, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const int3 at = (int3)(4 * texel, y, channel) - start.xyz;
    const bool isBefore = at.y < 0 || at.z < 0;
    float4 value = isBefore || at.x < 0 ? readTexel(first, texel, y, channel) : 0.0f;
    if (!isBefore && at.x > -4) value = select(value, readColumns(second, at.x, at.y, at.z), at.x + columnsOf(0) >= 0);
    writeTexel(out, texel, y, channel, value);
  }
}
