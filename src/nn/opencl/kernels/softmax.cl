// The normalised exponential along the width, or else along the rows or channels that `axis` points to.

#ifdef ALONG_WIDTH
#define LENGTH texelsOf(sides)
#define READ_PEERS(i) readColumnsOr(-FLT_MAX, in, sides, 4 * (i), y, channel)
#else
#define LENGTH (axis.y ? sides.y : sides.z)
#define READ_PEERS(i) readTexel(in, texel, axis.y ? (i) : y, axis.y ? channel : (i))
#endif

// For x at most `largest`. The limit keeps every step finite.
float4 weightOf(float4 x, float4 largest) { return x > largest - 80.0f || x == largest ? exp(x - largest) : 0.0f; }

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, int4 axis, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    float4 largest = -FLT_MAX, total = 0.0f;
    for (int i = 0; i < LENGTH; ++i) largest = max(largest, READ_PEERS(i));
#ifdef ALONG_WIDTH
    largest = max(max(largest.x, largest.y), max(largest.z, largest.w));
#endif
    for (int i = 0; i < LENGTH; ++i) total += weightOf(READ_PEERS(i), largest);
#ifdef ALONG_WIDTH
    total = sumOfLanes(total);
#endif
    writeTexel(out, texel, y, channel, weightOf(readTexel(in, texel, y, channel), largest) / total);
  }
}
