// Bilinear sampling at the output position times a ratio, without a half-pixel offset. The last row and column repeat.

// Four columns from `x` on, between two rows.
float4 blendRows(INPUT_MAP in, int x, int2 rows, float weight, int channel) {
  const float4 upper = readColumns(in, x, rows.x, channel);
  return upper + weight * (readColumns(in, x, rows.y, channel) - upper);
}

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, int4 inSides, float ratioX, float ratioY, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float sourceY = ratioY * y;
    const int2 rows = min((int)sourceY + (int2)(0, 1), inSides.y - 1);
    const float weightY = sourceY - rows.x;
    const float4 sourceX = ratioX * convert_float4(columnsOf(texel));
    const int4 before = min(convert_int4(sourceX), inSides.x - 1), after = min(before + 1, inSides.x - 1);

    float4 left, right;
    if (after.w - before.x < 4) {  // when enlarging, one run of columns serves the whole texel
      const float4 run = blendRows(in, before.x, rows, weightY, channel);
      left = pickLanes(run, before - before.x);
      right = pickLanes(run, after - before.x);
    } else {
      const int columns[4] = {before.x, before.y, before.z, before.w};
      float2 pairs[4];
      for (int i = 0; i < 4; ++i) pairs[i] = blendRows(in, columns[i], rows, weightY, channel).lo;
      const float8 samples = (float8)(pairs[0], pairs[1], pairs[2], pairs[3]);
      left = samples.even;
      right = select(left, samples.odd, after > before);
    }
    writeTexel(out, texel, y, channel, left + (sourceX - convert_float4(before)) * (right - left));
  }
}
