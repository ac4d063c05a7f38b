// What stands before every kernel template (OpenCL C 1.2).
//
// A feature map has a slice for each channel and four columns in a texel. Its image may be larger than the tensor and
// holds arbitrary values there, NaN included: mask by the real sizes, never by the sampler or by a weight of zero.

#define INPUT_MAP __read_only image2d_array_t
#define OUTPUT_MAP __write_only image2d_array_t
#define WEIGHTS __read_only image2d_t
#define PARAMETERS __global const float*

__constant sampler_t kNearest = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

int3 workItem(void) { return (int3)((int)get_global_id(0), (int)get_global_id(1), (int)get_global_id(2)); }

// Launches are rounded up to whole work groups. `grid`, the last argument of every kernel, is what was asked for.
bool isBeyond(int3 item, int4 grid) { return item.x >= grid.x || item.y >= grid.y || item.z >= grid.z; }

float4 readTexel(INPUT_MAP map, int texel, int y, int channel) {
  return READ_IMAGET(map, kNearest, (int4)(texel, y, channel, 0));
}

// The position must be inside the image: a write beyond the last slice would land in that slice.
void writeTexel(OUTPUT_MAP map, int texel, int y, int channel, float4 value) {
  WRITE_IMAGET(map, (int4)(texel, y, channel, 0), value);
}

float4 readWeights(WEIGHTS weights, int texel, int row) { return READ_IMAGET(weights, kNearest, (int2)(texel, row)); }

float lane(float4 values, int index) {
  return index == 0 ? values.x : index == 1 ? values.y : index == 2 ? values.z : values.w;
}

float readValue(INPUT_MAP map, int x, int y, int channel) { return lane(readTexel(map, x >> 2, y, channel), x & 3); }

int4 columnsOf(int texel) { return 4 * texel + (int4)(0, 1, 2, 3); }
