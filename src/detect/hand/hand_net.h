// The small convolutional network that finds hands. It runs on the CPU; tensors are planes, one after the other.
#pragma once

#include <string_view>

#include "base/task_pool.h"
#include "detect/hand/activation.h"

namespace zeph {

struct HandShape {
  int area() const { return width * height; }
  size_t count() const { return static_cast<size_t>(area()) * channels; }
  bool operator==(const HandShape&) const = default;

  int width = 0;
  int height = 0;
  int channels = 0;
};

enum class HandLayerType { kConvolution = 0, kMaxPool = 2, kShortcut = 10, kRegion = 14 };

struct HandNetLayer {
  HandLayerType type = HandLayerType::kConvolution;
  HandActivation activation = HandActivation::kLinear;
  HandShape in;
  HandShape out;
  Buffer<float> output;

  // Convolution.
  int groups = 1;
  int size = 1;
  int pad = 0;
  Buffer<float> weights;  ///< by filter, input channel, row, column
  Buffer<float> biases;

  int index = 0;  ///< the layer that a shortcut adds

  // Region. Its output is by cell, anchor and value: the coordinates, the objectness, the classes.
  int num = 0;
  int classes = 0;
  int coords = 0;
  bool softmax = false;
  Buffer<float> anchors;  ///< `num` widths and heights, in cells
};

struct HandNet {
  MemMgr* memory = nullptr;
  HandShape input;
  Vector<HandNetLayer> layers;
};

/// Builds a net with zero weights from its text (see sections.h). PERR_INVALID_ARG, with the reason on standard error;
/// PERR_NO_MEMORY or std::bad_alloc.
Result HandNet_ParseConfig(std::string_view text, MemMgr* memory, HandNet& net);

/// Each convolution in turn takes its weights, then its biases. PERR_INVALID_ARG unless that uses all values.
Result HandNet_LoadWeights(HandNet& net, std::span<const float> values);

/// Leaves the result in the last layer's output. PERR_NO_MEMORY.
Result HandNet_Forward(HandNet& net, TaskPool* pool, const float* input);

/// The net that the library is built with.
std::string_view HandNet_BuiltInDescription();
std::span<const float> HandNet_BuiltInWeights();

}  // namespace zeph
