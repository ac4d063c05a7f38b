// One template serves every kernel. The output is cut into strips, each a vector of neighbouring values in one row.
// A tile of a few strips by a few output channels is summed in registers over all input channels and taps, and stored
// once. As the output is never read, a row's last strip may simply overlap the one before it: there are no tails.
#include "nn/cpu/conv/kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/vectorised.h"

namespace zeph {
namespace {

enum class Rounding { kFused, kSeparate };

struct Geometry {
  int height, width, stride, dilation;
  Rounding rounding;
};

// 4 x 3 sums, 3 inputs and a weight fill the vector registers of both AVX2 and NEON.
constexpr int kTileChannels = 4;
constexpr int kTileStrips = 3;

using Floats8 = float __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));

template <typename Strip>
constexpr int kLanes = sizeof(Strip) / sizeof(float);

/// Where the strips of a tile start in an input plane and in an output plane.
struct Tile {
  int source[kTileStrips];
  int target[kTileStrips];
};

template <typename Strip, int kStride>
Strip Load(const float* values) {
  Strip strip;
  if constexpr (kStride == 1 || kLanes<Strip> == 1) {
    std::memcpy(&strip, values, sizeof strip);
  } else if constexpr (kStride == 2) {
    // The second load starts one value early, so that it ends on the last value needed.
    const Strip low = Load<Strip, 1>(values), high = Load<Strip, 1>(values + kLanes<Strip> - 1);
    if constexpr (kLanes<Strip> == 8) {
      strip = __builtin_shufflevector(low, high, 0, 2, 4, 6, 9, 11, 13, 15);
    } else {
      strip = __builtin_shufflevector(low, high, 0, 2, 5, 7);
    }
  } else {
    float lanes[kLanes<Strip>];
    for (int i = 0; i < kLanes<Strip>; ++i) lanes[i] = values[i * kStride];
    std::memcpy(&strip, lanes, sizeof strip);
  }
  return strip;
}

template <typename Strip>
Strip Broadcast(float value) {
  float lanes[kLanes<Strip>];
  for (float& lane : lanes) lane = value;
  return Load<Strip, 1>(lanes);
}

template <Rounding kRounding, typename Strip>
Strip MultiplyAdd(Strip values, float weight, Strip sum) {
  if constexpr (kRounding == Rounding::kSeparate) {
    return values * weight + sum;
  } else if constexpr (kLanes<Strip> == 1) {
    return std::fma(values, weight, sum);
  } else {
    Strip result = sum;
#pragma GCC unroll 1  // left as a loop, it becomes one vector instruction
    for (int i = 0; i < kLanes<Strip>; ++i) result[i] = std::fma(values[i], weight, sum[i]);
    return result;
  }
}

template <Geometry kShape, typename Strip, int kChannels>
void ConvolveTile(const QvrtConvPart& part, const Tile& tile, int firstChannel) {
  const QvrtImg& input = part.input;
  const ptrdiff_t weightsPerChannel = ptrdiff_t{input.iImgChnl} * kShape.height * kShape.width;
  const float* weight = part.weights + firstChannel * weightsPerChannel;

  Strip sums[kChannels][kTileStrips];
  for (int m = 0; m < kChannels; ++m) {
    const Strip bias = Broadcast<Strip>(part.bias ? part.bias[firstChannel + m] : 0.0f);
    for (int s = 0; s < kTileStrips; ++s) sums[m][s] = bias;
  }
  for (int c = 0; c < input.iImgChnl; ++c) {
#pragma GCC unroll 1  // unrolled taps multiply the size of the code and gain nothing
    for (int i = 0; i < kShape.height; ++i) {
      const float* row = input.row(c, i * kShape.dilation);
#pragma GCC unroll 1
      for (int j = 0; j < kShape.width; ++j, ++weight) {
        Strip values[kTileStrips];
        for (int s = 0; s < kTileStrips; ++s) {
          values[s] = Load<Strip, kShape.stride>(row + tile.source[s] + j * kShape.dilation);
        }
#pragma GCC unroll 4
        for (int m = 0; m < kChannels; ++m) {
#pragma GCC unroll 3
          for (int s = 0; s < kTileStrips; ++s) {
            sums[m][s] = MultiplyAdd<kShape.rounding>(values[s], weight[m * weightsPerChannel], sums[m][s]);
          }
        }
      }
    }
  }
  for (int m = 0; m < kChannels; ++m) {
    for (int s = 0; s < kTileStrips; ++s) {
      const Strip sum = sums[m][s];
      std::memcpy(part.output.plane(firstChannel + m) + tile.target[s], &sum, sizeof sum);
    }
  }
}

/// The output is at least one strip wide.
template <Geometry kShape, typename Strip>
void ConvolveStrips(const QvrtConvPart& part) {
  const int height = part.output.iImgHgt, width = part.output.iImgWth, channels = part.output.iImgChnl;
  for (int y = 0, x = 0; y < height;) {
    Tile tile;
    for (int s = 0; s < kTileStrips; ++s) {
      // Beyond the end, the last tile repeats strips of the last row.
      const int row = std::min(y, height - 1), column = std::min(x, width - kLanes<Strip>);
      tile.source[s] = (row * part.input.iImgWth + column) * kShape.stride;
      tile.target[s] = row * width + column;
      x += kLanes<Strip>;
      if (x >= width) x = 0, ++y;
    }
    int m = 0;
    for (; m + kTileChannels <= channels; m += kTileChannels) ConvolveTile<kShape, Strip, kTileChannels>(part, tile, m);
    for (; m < channels; ++m) ConvolveTile<kShape, Strip, 1>(part, tile, m);
  }
}

void JoinRows(QvrtImg& image) {
  image.iImgWth = image.area();
  image.iImgHgt = 1;
}

template <Geometry kShape>
ZEPH_VECTORISED void Convolve(const QvrtConvPart& whole) {
  QvrtConvPart part = whole;  // a local copy, which the stores cannot alias
  if constexpr (kShape.width == 1 && kShape.height == 1 && kShape.stride == 1) {
    JoinRows(part.input);
    JoinRows(part.output);
  }
  if (part.output.iImgWth >= kLanes<Floats8>) return ConvolveStrips<kShape, Floats8>(part);
  if (part.output.iImgWth >= kLanes<Floats4>) return ConvolveStrips<kShape, Floats4>(part);
  ConvolveStrips<kShape, float>(part);
}

template <int kSize, int kStride, int kDilation = 1, Rounding kRounding = Rounding::kFused>
void Square(const QvrtConvPart& part) {
  Convolve<Geometry{kSize, kSize, kStride, kDilation, kRounding}>(part);
}

template <int kHeight, int kWidth>
void Line(const QvrtConvPart& part) {
  Convolve<Geometry{kHeight, kWidth, 1, 1, Rounding::kSeparate}>(part);
}

constexpr QvrtConvKernel qvConv1x1S1_neon = Square<1, 1>;
constexpr QvrtConvKernel qvConv1x1S2_neon = Square<1, 2>;
constexpr QvrtConvKernel qvConv2x2S1_neon = Square<2, 1, 1, Rounding::kSeparate>;
constexpr QvrtConvKernel qvConv3x3S1_neon = Square<3, 1>;
constexpr QvrtConvKernel qvConv3x3S1D2_neon = Square<3, 1, 2>;
constexpr QvrtConvKernel qvConv3x3S1D4_neon = Square<3, 1, 4>;
constexpr QvrtConvKernel qvConv3x3S1D8_neon = Square<3, 1, 8>;
constexpr QvrtConvKernel qvConv3x3S2_neon = Square<3, 2>;
constexpr QvrtConvKernel qvConv4x4S4_neon = Square<4, 4>;
constexpr QvrtConvKernel qvConv5x5S1_neon = Square<5, 1>;
constexpr QvrtConvKernel qvConv5x5S2_neon = Square<5, 2>;
constexpr QvrtConvKernel qvConv7x7S1_neon = Square<7, 1>;
constexpr QvrtConvKernel qvConv7x7S2_neon = Square<7, 2>;
constexpr QvrtConvKernel qvConv5x1S1_neon = Line<5, 1>;

struct TableEntry {
  int size, stride, dilation;
  QvrtConvKernel kernel;
};

constexpr TableEntry QvrtConvKernelTable[] = {
    {1, 1, 1, qvConv1x1S1_neon},   {1, 2, 1, qvConv1x1S2_neon},   {2, 1, 1, qvConv2x2S1_neon},
    {3, 1, 1, qvConv3x3S1_neon},   {3, 2, 1, qvConv3x3S2_neon},   {3, 1, 2, qvConv3x3S1D2_neon},
    {3, 1, 4, qvConv3x3S1D4_neon}, {3, 1, 8, qvConv3x3S1D8_neon}, {4, 4, 1, qvConv4x4S4_neon},
    {5, 1, 1, qvConv5x5S1_neon},   {5, 2, 1, qvConv5x5S2_neon},   {7, 1, 1, qvConv7x7S1_neon},
    {7, 2, 1, qvConv7x7S2_neon},
};

struct ShapeEntry {
  int height, width;
  QvrtConvKernel kernel;
};

constexpr ShapeEntry kShapeKernels[] = {{1, 7, Line<1, 7>}, {1, 5, Line<1, 5>},       {1, 3, Line<1, 3>},
                                        {7, 1, Line<7, 1>}, {5, 1, qvConv5x1S1_neon}, {3, 1, Line<3, 1>}};

}  // namespace

QvrtConvKernel qvFindConvTableKernel(int size, int stride, int dilation) {
  for (const TableEntry& entry : QvrtConvKernelTable) {
    if (entry.size == size && entry.stride == stride && entry.dilation == dilation) return entry.kernel;
  }
  return nullptr;
}

QvrtConvKernel qvFindConvShapeKernel(int height, int width) {
  for (const ShapeEntry& entry : kShapeKernels) {
    if (entry.height == height && entry.width == width) return entry.kernel;
  }
  return nullptr;
}

void qvConvColumnProduct(const QvrtConvPart& part) { Line<1, 1>(part); }

}  // namespace zeph
