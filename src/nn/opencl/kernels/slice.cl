// Cuts a tensor in two. The rest starts at `start` (column, row, channel). The tiles cover the input.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP first, OUTPUT_MAP rest, int4 firstSides, int4 restSides, int4 start,
                           TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    if (isInside(firstSides, texel, y, channel)) writeTexel(first, texel, y, channel, readTexel(in, texel, y, channel));
    if (isInside(restSides, texel, y, channel)) {
      writeTexel(rest, texel, y, channel, readColumns(in, 4 * texel + start.x, y + start.y, channel + start.z));
    }
  }
}
