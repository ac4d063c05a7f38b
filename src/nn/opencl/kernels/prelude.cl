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

// Four neighbouring values of two texels, from lane `first` of the left one on.
float4 joinTexels(float4 left, float4 right, int first) {
  switch (first) {
    case 1: return (float4)(left.yzw, right.x);
    case 2: return (float4)(left.zw, right.xy);
    case 3: return (float4)(left.w, right.xyz);
    default: return left;
  }
}

// Every `stride`-th value of a private array.
float4 everyNth(const float* values, int stride) {
  return (float4)(values[0], values[stride], values[2 * stride], values[3 * stride]);
}

void storeTexel(float* values, float4 texel) {
  values[0] = texel.x;
  values[1] = texel.y;
  values[2] = texel.z;
  values[3] = texel.w;
}

float4 pickLanes(float4 values, int4 lanes) {
  return (float4)(lane(values, lanes.x), lane(values, lanes.y), lane(values, lanes.z), lane(values, lanes.w));
}

float sumOfLanes(float4 values) { return (values.x + values.y) + (values.z + values.w); }

// Four columns from any `x` on, also from a negative one. Those outside the tensor are arbitrary.
float4 readColumns(INPUT_MAP map, int x, int y, int channel) {
  const float4 left = readTexel(map, x >> 2, y, channel);
  if ((x & 3) == 0) return left;
  return joinTexels(left, readTexel(map, (x >> 2) + 1, y, channel), x & 3);
}

// Likewise, with `fill` for those outside a tensor of the given width and height.
float4 readColumnsOr(float fill, INPUT_MAP map, int4 sides, int x, int y, int channel) {
  if (y < 0 || y >= sides.y || x <= -4 || x >= sides.x) return fill;
  const int4 columns = x + columnsOf(0);
  return select((float4)fill, readColumns(map, x, y, channel), columns >= 0 && columns < sides.x);
}

float4 rectify(float4 value, float4 slope, float ceiling) {
  return value > 0.0f ? min(value, ceiling) : slope * value;
}

// The Relu that is fused into a filter. Without one there are no slopes.
float4 activate(float4 value, PARAMETERS slopes, int channel, float ceiling) {
  return slopes ? rectify(value, slopes[channel], ceiling) : value;
}

// The sum over a work group that lies along x and whose size is a power of two. Only its first item gets the result.
float4 sumOverGroup(float4 share, __local float4* shares) {
  const int item = get_local_id(0);
  shares[item] = share;
  for (int reach = get_local_size(0) / 2; reach > 0; reach /= 2) {
    barrier(CLK_LOCAL_MEM_FENCE);
    if (item < reach) shares[item] += shares[item + reach];
  }
  return shares[item];
}

// Tiles. A work item covers TEXELS x ROWS x CHANNELS of a tensor whose width, height and channel count are `sides`.
// The host reads the same definitions to size the launch (layers/tiles.h). Keeping within `sides` keeps within `grid`.

#ifndef TEXELS
#define TEXELS 1
#endif
#ifndef ROWS
#define ROWS 1
#endif
#ifndef CHANNELS
#define CHANNELS 1
#endif

#define TILED int4 sides, int4 grid
#define UNROLLED _Pragma("unroll")

int3 tileIndex(void) {
#ifdef CHANNELS_FIRST
  return workItem().yzx;
#else
  return workItem();
#endif
}

int texelsOf(int4 sides) { return (sides.x + 3) / 4; }

bool isInside(int4 sides, int texel, int y, int channel) {
  return texel < texelsOf(sides) && y < sides.y && channel < sides.z;
}

#define FOR_SHARE(i, share, length, limit) \
  for (int i = (share) * (length); i < min(((share) + 1) * (length), limit); ++i)
#define FOR_EACH_ROW(y, channel) \
  FOR_SHARE(channel, tileIndex().z, CHANNELS, sides.z) FOR_SHARE(y, tileIndex().y, ROWS, sides.y)
#define FOR_EACH_TEXEL(texel, y, channel) \
  FOR_EACH_ROW(y, channel) FOR_SHARE(texel, tileIndex().x, TEXELS, texelsOf(sides))
