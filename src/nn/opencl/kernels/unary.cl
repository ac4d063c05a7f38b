// A FUNCTION of each value, and of up to two constants.

float4 unchanged(float4 x, float a, float b) { return x; }
float4 scaled(float4 x, float factor, float b) { return x * factor; }
float4 squared(float4 x, float a, float b) { return x * x; }
float4 clipped(float4 x, float highest, float lowest) { return min(max(x, lowest), highest); }

// The limit keeps the exponential finite, which relaxed arithmetic takes for granted.
float4 sigmoid(float4 x, float a, float b) { return 1.0f / (1.0f + exp(min(-x, 80.0f))); }

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, float a, float b, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    writeTexel(out, texel, y, channel, FUNCTION(readTexel(in, texel, y, channel), a, b));
  }
}
