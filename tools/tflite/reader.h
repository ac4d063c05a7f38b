// Reads a .tflite file, as far as the portrait net's source needs it. Anything else throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zeph::tflite {

/// The values are the file format's.
enum class OpCode {
  kAdd = 0,
  kGlobalAverage = 1,  ///< an average pooling whose window is its whole input
  kConv = 3,
  kDepthwiseConv = 4,
  kLogistic = 14,
  kMul = 18,
  kRelu = 19,
  kDoubleSize = 23,      ///< bilinear, at half-pixel centres
  kTransposedConv = 32,  ///< a custom operation, here with windows that do not overlap
  kHardSwish = 117,
};

struct Tensor {
  /// Images: 1, height, width, channels. Filters: outputs (1 if depthwise), height, width, inputs.
  std::vector<int> shape;
  std::vector<float> values;  ///< of a constant
};

struct Operator {
  OpCode code{};
  std::vector<int> inputs;  ///< of a convolution: image, filter, bias
  int output = 0;
  int stride = 1;
  bool padsToSame = false;  ///< with zeros, the odd one at the end, so that sides are only divided by the stride
};

struct Net {
  std::vector<Tensor> tensors;
  std::vector<Operator> operators;  ///< in running order
  int input = 0;
  int output = 0;
};

/// Half-precision constants come back as floats, without the operators that would widen them.
Net ReadNet(std::span<const uint8_t> file);

}  // namespace zeph::tflite
