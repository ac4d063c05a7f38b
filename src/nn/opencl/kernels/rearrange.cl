// Moves values one by one. SOURCE gives the input position (column, row, channel) of an output position; one that
// lies outside the input yields 0.

int3 dense(int3 at, int4 from, int4 to, int stride) {
  const int index = (at.z * to.y + at.y) * to.x + at.x;
  return (int3)(index % from.x, index / from.x % from.y, index / from.x / from.y);
}

int3 channelsLast(int3 at, int4 from, int4 to, int stride) { return at.yzx; }

int3 transposed(int3 at, int4 from, int4 to, int stride) { return at.yxz; }

int3 spaceToDepth(int3 at, int4 from, int4 to, int stride) {
  return (int3)(2 * at.x + at.z % 2, 2 * at.y + at.z / 2 % 2, at.z / 4);
}

int3 depthToSpace(int3 at, int4 from, int4 to, int stride) {
  return (int3)(at.x / 2, at.y / 2, 4 * at.z + 2 * (at.y % 2) + at.x % 2);
}

int3 repacked(int3 at, int4 from, int4 to, int stride) {
  const int index = at.x % 2 * stride;
  return (int3)(index % from.x, index / from.x, at.x / 2);
}

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, int4 inSides, int stride, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    float values[4] = {0};
    FOR_SHARE(x, texel, 4, sides.x) {
      const int3 source = SOURCE((int3)(x, y, channel), inSides, sides, stride);
      if (all(source >= 0 && source < inSides.xyz)) values[x & 3] = readValue(in, source.x, source.y, source.z);
    }
    writeTexel(out, texel, y, channel, everyNth(values, 1));
  }
}
