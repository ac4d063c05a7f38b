// The maximum or the AVERAGE of each plane, into a channel of its own or an element of a VECTOR.

float poolPlane(INPUT_MAP in, int4 inSides, int channel) {
#ifdef AVERAGE
  float4 sum = 0.0f;
  for (int y = 0; y < inSides.y; ++y) {
    float4 rowSum = 0.0f;  // keeps the rounding error of large planes small
    for (int x = 0; x < inSides.x; x += 4) rowSum += readColumnsOr(0.0f, in, inSides, x, y, channel);
    sum += rowSum;
  }
  return sumOfLanes(sum) / (inSides.x * inSides.y);
#else
  float4 largest = -FLT_MAX;
  for (int y = 0; y < inSides.y; ++y) {
    for (int x = 0; x < inSides.x; x += 4) largest = max(largest, readColumnsOr(-FLT_MAX, in, inSides, x, y, channel));
  }
  return max(max(largest.x, largest.y), max(largest.z, largest.w));
#endif
}

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, int4 inSides, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
#ifdef VECTOR
    float values[4] = {0};
    FOR_SHARE(plane, texel, 4, inSides.z) values[plane & 3] = poolPlane(in, inSides, plane);
    writeTexel(out, texel, y, channel, everyNth(values, 1));
#else
    writeTexel(out, texel, y, channel, poolPlane(in, inSides, channel));
#endif
  }
}
