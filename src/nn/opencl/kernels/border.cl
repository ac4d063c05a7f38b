// Copies the input to (left, top) of the output, and surrounds it with `fill` or, with EDGE, its nearest values.
// Negative offsets crop.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, int4 inSides, int left, int top, float fill, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
#ifdef EDGE
    const int row = clamp(y - top, 0, inSides.y - 1);
    const int4 columns = clamp(columnsOf(texel) - left, 0, inSides.x - 1);
    const float4 value = pickLanes(readColumns(in, columns.x, row, channel), columns - columns.x);
#else
    const float4 value = readColumnsOr(fill, in, inSides, 4 * texel - left, y - top, channel);
#endif
    writeTexel(out, texel, y, channel, value);
  }
}
