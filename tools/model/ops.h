// The operations of a network graph, described by what they compute and not by how a back end encodes them.
// An operation takes one input unless it says otherwise. "Per channel" means per element for a vector.
#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace zeph::model {

using Floats = std::vector<float>;

/// An image (dims 3), a matrix (dims 2, one channel) or a vector (dims 1, one row).
struct Shape {
  int channels = 1;
  int height = 1;
  int width = 1;
  int dims = 3;

  static Shape Vector(int length) { return {1, 1, length, 1}; }
  static Shape Matrix(int rows, int columns) { return {1, rows, columns, 2}; }

  int count() const { return channels * height * width; }

  /// Axis 0 is the outermost of the shape's `dims` axes.
  int& side(int axis) { return *std::array{&channels, &height, &width}.at(3 - dims + axis); }
  int side(int axis) const { return std::array{channels, height, width}.at(3 - dims + axis); }

  bool operator==(const Shape&) const = default;
};

/// Vertical, then horizontal. One number stands for both.
struct Extent {
  Extent(int both = 1) : y(both), x(both) {}
  Extent(int vertical, int horizontal) : y(vertical), x(horizontal) {}

  int y, x;
};

struct Padding {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  bool replicate = false;  ///< repeat the edge in place of `value`
  float value = 0;

  static Padding All(int width) { return {width, width, width, width}; }

  bool any() const { return top != 0 || bottom != 0 || left != 0 || right != 0; }
};

/// Takes no input.
struct Input {
  std::string name;
  Shape shape;
};

struct Conv {
  int outChannels = 1;
  Extent kernel;
  Extent stride;
  Extent dilation;
  int groups = 1;
  Padding pad;
  Floats weights;  ///< [output channel][input channel of the group][row][column]
  Floats bias;     ///< empty for none
};

/// The dot product of each plane with its own kernel of the same size.
struct WholeInputConv {
  bool vectorOutput = false;  ///< otherwise C x 1 x 1
  Floats weights;
  Floats bias;
};

/// Transposed convolution.
struct Deconv {
  int outChannels = 1;
  Extent kernel;
  Extent stride;
  Extent dilation;
  int groups = 1;
  Padding crop;    ///< cut off the full result
  Floats weights;  ///< in the order of Conv
  Floats bias;
};

struct FullyConnected {
  enum Form {
    kVector,
    kChannels,  ///< gives C x 1 x 1
    kPerPixel,  ///< the elements are the channels at one position
  };

  int outputs = 1;
  Floats weights;  ///< [output][input element]
  Floats bias;
  Form form = kVector;
};

/// x * scale + shift, per channel.
struct BatchNorm {
  Floats scale;
  Floats shift;
};

/// x * scale + bias, per channel; the bias may be empty.
struct Scale {
  Floats scale;
  Floats bias;
};

/// x * scale.
struct DropOut {
  float scale = 1;
};

struct Relu {
  Floats slopes;  ///< for negative values: none, one, or one per channel
};

/// Limits to 0..6.
struct Relu6 {};

struct Sigmoid {};

struct Softmax {
  int axis = 0;
};

/// Of two or more inputs.
struct Sum {
  Floats coefficients;  ///< empty, or one per input
};

/// Of two or more inputs, in the shape of the largest. One with smaller planes is centred and its edges are repeated,
/// so a C x 1 x 1 input scales each channel. One with fewer channels starts over with its first.
struct Product {};

/// Of two or more inputs.
struct Maximum {};

struct ChannelScale {
  Floats factors;
};

struct ChannelAdd {
  Floats addends;
};

/// Sizes round as the graph's framework says. Windows that reach beyond the input see the padding, or the repeated
/// edge when there is none, and an average counts those cells.
struct Pooling {
  bool average = false;
  Extent kernel = 2;
  Extent stride = 2;
  Padding pad;  ///< its value must be 0
};

struct GlobalPooling {
  bool average = true;
  bool vectorOutput = false;  ///< otherwise C x 1 x 1
};

/// Inputs: pooled values, and the map whose window maxima say where they go. Everything else is 0.
struct Unpooling {
  Extent kernel = 2;
  Extent stride = 2;
  Padding pad;
};

/// x * (1 + alpha * mean of the squares in a window) ^ -beta.
struct Lrn {
  int size = 5;
  float alpha = 1;
  float beta = 0.75f;
  bool withinChannel = false;
};

/// Divides by the L2 norm over the chosen axes, then scales.
struct Normalize {
  bool acrossSpatial = false;
  bool acrossChannels = true;
  float epsilon = 1e-10f;
  Floats scale = {1};  ///< one, or one per channel
};

/// Nearest neighbour.
struct UpSample {
  int factor = 2;
  Floats scale = {1};  ///< one, or one per channel
};

/// Without a half-pixel offset.
struct ResizeBilinear {
  Extent size;
  bool alignCorners = false;
};

/// Of one or more inputs.
struct Concat {
  int axis = 0;
};

/// Gives one output for each size.
struct Slice {
  int axis = 0;
  std::vector<int> sizes;
};

struct Permute {
  std::array<int, 3> order = {0, 1, 2};  ///< the input axis of each output axis
};

struct Flatten {
  bool keepChannels = false;  ///< gives a row for each channel in place of a vector
};

struct Reshape {
  Shape shape;
};

struct ShuffleChannel {
  int groups = 1;
};

/// Inputs: a feature map, and rows that start with x1, y1, x2, y2. Gives the grid of the last row.
struct RoiPool {
  Extent grid;
  float spatialScale = 1;
  bool average = false;
};

/// Inputs: a feature map and the image, for their sizes. Gives a row of boxes and a row of variances.
struct PriorBox {
  Floats minSizes;
  Floats maxSizes;      ///< empty, or one per minimum size
  Floats aspectRatios;  ///< besides 1
  bool flip = false;
  bool clip = false;
  std::array<float, 4> variances = {0.1f, 0.1f, 0.2f, 0.2f};
  float offset = 0.5f;
};

/// Inputs: box offsets, scores [prior][class], priors. Gives up to keepTopK rows of label, score and box.
struct DetectionOutput {
  int classes = 2;
  int background = 0;
  int topK = 100;
  int keepTopK = 10;
  float nmsThreshold = 0.45f;
  float confidenceThreshold = 0.5f;
};

/// Inputs: scores, box deltas, and the image's height, width and scale. Gives up to postNmsTopN rows of boxes.
struct Proposal {
  int featureStride = 16;
  int baseSize = 16;
  int preNmsTopN = 0;
  int postNmsTopN = 10;
  float nmsThreshold = 0.7f;
  int minSize = 1;
  Floats ratios = {1};
  Floats scales = {1};
};

// The operations from here on exist only on the OpenCL back end.

/// The first input less the second.
struct Difference {};

struct Clip {
  float low = 0;
  float high = 1;
};

/// The largest of x * slope + offset.
struct MaxOfLines {
  Floats slopes;
  Floats offsets;  ///< empty, or one per slope
};

/// (x - mean) / sqrt(variance + epsilon) over each group of channels, then x * scale + shift per channel.
struct GroupNorm {
  int groups = 1;
  float epsilon = 1e-5f;
  Floats scale;  ///< either may be empty
  Floats shift;
};

/// The same with a group for each channel.
struct InstanceNorm {
  float epsilon = 1e-5f;
  Floats scale;
  Floats shift;
};

/// Position (y, x) of each 2 x 2 block of channel c goes to channel 4 c + 2 y + x.
struct SpaceToDepth {};

/// The inverse.
struct DepthToSpace {};

/// As ResizeBilinear, by a layer that shrinks by any ratio.
struct ResizeAlign {
  Extent size;
  bool alignCorners = false;
};

/// As Concat along the channels, by a layer that can fuse with a ChannelTranspose and a Reshape.
struct ChannelConcat {};

/// Reads the channels as a matrix with so many rows, and transposes it.
struct ChannelTranspose {
  int rows = 1;
};

/// Passes its input on.
struct ChannelOp {};

/// Exchanges rows and columns, by one of three layers.
struct Transpose {
  enum Form { kPlain, kHeightWidth, kFourAxes };

  Form form = kPlain;
};

/// Gives a vector with two values of each dense plane: the first, and the one `stride` further on (or 0).
struct Repack {
  int stride = 1;
};

using Op = std::variant<Input, Conv, WholeInputConv, Deconv, FullyConnected, BatchNorm, Scale, DropOut, Relu, Relu6,
                        Sigmoid, Softmax, Sum, Product, Maximum, ChannelScale, ChannelAdd, Pooling, GlobalPooling,
                        Unpooling, Lrn, Normalize, UpSample, ResizeBilinear, Concat, Slice, Permute, Flatten, Reshape,
                        ShuffleChannel, RoiPool, PriorBox, DetectionOutput, Proposal, Difference, Clip, MaxOfLines,
                        GroupNorm, InstanceNorm, SpaceToDepth, DepthToSpace, ResizeAlign, ChannelConcat,
                        ChannelTranspose, ChannelOp, Transpose, Repack>;

}  // namespace zeph::model
