// A FUNCTION of the values of two tensors. The first has the sides of the output. If the planes of the second have
// others, they are centred on the first's and their edges are repeated; so a single value meets a whole plane.

float4 sum(float4 a, float4 b, float2 weights) { return a + b; }
float4 difference(float4 a, float4 b, float2 weights) { return a - b; }
float4 product(float4 a, float4 b, float2 weights) { return a * b; }
float4 maximum(float4 a, float4 b, float2 weights) { return max(a, b); }
float4 weightedSum(float4 a, float4 b, float2 weights) { return a * weights.x + b * weights.y; }

float4 readCentred(INPUT_MAP map, int4 own, int4 sides, int texel, int y, int channel) {
  if (own.x == sides.x && own.y == sides.y) return readTexel(map, texel, y, channel);
  const int4 columns = clamp(columnsOf(texel) - (sides.x - own.x) / 2, 0, own.x - 1);
  const int row = clamp(y - (sides.y - own.y) / 2, 0, own.y - 1);
  return pickLanes(readColumns(map, columns.x, row, channel), columns - columns.x);
}

__kernel void qvKernelName(INPUT_MAP first, INPUT_MAP second, OUTPUT_MAP out, int4 secondSides, float firstWeight,
                           float secondWeight, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 a = readTexel(first, texel, y, channel);
    const float4 b = readCentred(second, secondSides, sides, texel, y, channel);
    writeTexel(out, texel, y, channel, FUNCTION(a, b, (float2)(firstWeight, secondWeight)));
  }
}
