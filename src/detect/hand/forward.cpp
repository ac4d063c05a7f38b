/*
 * Runs the hand net one layer after another. Each layer writes into its own output buffer, which
 * then serves as the next layer's input, so a shortcut can still read an earlier result. A
 * convolution pads its input once, then splits the filters of each group into bands for the task
 * pool. Each band sums in a row of its own before the activation writes the output planes.
 */
#include <cstdio>

#include "base/bands.h"
#include "base/vectorised.h"
#include "detect/hand/hand_net.h"

namespace zeph {
namespace {

constexpr float kLeak = 0.1f;

template <typename T>
View<T> PlaneOf(T* tensor, HandShape shape, int channel) {
  return PackedView(tensor + static_cast<size_t>(shape.area()) * channel, shape.width, shape.height);
}

/// Values behind a padded tensor and a plane of sums, so that the kernel always does whole blocks.
constexpr int kBlock = 32;

/// `sums` is one filter's response in rows as wide as the padded input's, which makes the plane one long row.
template <int Side>
inline void Convolve(const float* input, HandShape padded, const float* weights, float bias, int count, float* sums) {
  // The last block may run up to 31 values past `count`. The caller must leave that room behind
  // both the input and `sums`.
  for (int start = 0; start < count; start += kBlock) {
    std::array<float, kBlock> block;
    block.fill(bias);
    for (int channel = 0; channel < padded.channels; ++channel) {
      const float* plane = input + channel * padded.area() + start;
      for (int tap = 0; tap < Side * Side; ++tap) {
        // A tap's number gives its row and column: with a side of 3, tap 5 is row 1, column 2, so
        // its pixels begin `padded.width + 2` further on.
        const float* pixels = plane + tap / Side * padded.width + tap % Side;
        const float weight = weights[channel * Side * Side + tap];
        for (int i = 0; i < kBlock; ++i) block[i] += weight * pixels[i];
      }
    }
    std::copy(block.begin(), block.end(), sums + start);
  }
}

/// The stride is not applied: a layer with one keeps the top left of the full result.
ZEPH_VECTORISED void HandNet_ConvTask(const HandNetLayer& layer, const float* input, HandShape padded, RowRange filters,
                                      float* sums) {
  // Sums run through whole padded rows up to the last output value. For 208 by 208 outputs in rows
  // of 210 that is 207 * 210 + 208 = 43678; the two extra sums between rows straddle a row end and
  // are skipped when the output is written.
  const int count = (layer.out.height - 1) * padded.width + layer.out.width;
  const float slope = layer.activation == HandActivation::kLeaky ? kLeak : 1;
  for (int filter = filters.begin; filter < filters.end; ++filter) {
    // `filter` counts through all groups, while `padded.channels` is the number in one group,
    // which is what a filter sees.
    const float* weights = layer.weights.data() + filter * padded.channels * layer.size * layer.size;
    if (layer.size == 3) {
      Convolve<3>(input, padded, weights, layer.biases[filter], count, sums);
    } else {
      Convolve<1>(input, padded, weights, layer.biases[filter], count, sums);
    }
    const View<float> out = PlaneOf(layer.output.data(), layer.out, filter);
    for (int y = 0; y < out.height; ++y) {
      const float* row = sums + y * padded.width;
      for (int x = 0; x < out.width; ++x) out.at(x, y) = row[x] > 0 ? row[x] : slope * row[x];
    }
  }
}

Result HandNet_ForwardConv(const HandNetLayer& layer, const float* input, MemMgr* memory, TaskPool* pool) {
  if (layer.size != 1 && layer.size != 3) {
    std::puts("not supported conv!");
    return POK;
  }
  const int pad = layer.pad;
  const HandShape shape{layer.in.width + 2 * pad, layer.in.height + 2 * pad, layer.in.channels};
  Buffer<float> padded;
  Plane<float> sums;
  // The zeros form the border that the taps reach at the edges, and the extra block takes the
  // kernel's overrun behind the last channel.
  RETURN_IF_FAILED(padded.allocateZeroed(shape.count() + kBlock, memory));
  RETURN_IF_FAILED(sums.allocate({shape.area() + kBlock, kDefaultBands}, memory));
  for (int channel = 0; channel < shape.channels; ++channel) {
    View_Copy(PlaneOf(input, layer.in, channel),
              PlaneOf(padded.data(), shape, channel).crop({pad, pad, shape.width, shape.height}));
  }

  const HandShape groupShape{shape.width, shape.height, shape.channels / layer.groups};
  const int filters = layer.out.channels / layer.groups;
  for (int group = 0; group < layer.groups; ++group) {
    // Tasks share only what they read: each writes the output planes of its own filters and its
    // own row of sums. A 1 by 1 layer passes no pool.
    RETURN_IF_FAILED(RunTasks(layer.size == 3 ? pool : nullptr, kDefaultBands, [&](int task) {
      const RowRange share = BandRows(filters, kDefaultBands, task);
      HandNet_ConvTask(layer, padded.data() + group * groupShape.count(), groupShape,
                       {group * filters + share.begin, group * filters + share.end}, sums.row(task));
    }));
  }
  return POK;
}

ZEPH_VECTORISED void HandNet_ForwardMaxPool(const HandNetLayer& layer, const float* input) {
  for (int channel = 0; channel < layer.out.channels; ++channel) {
    const ConstView<float> in = PlaneOf(input, layer.in, channel);
    const View<float> out = PlaneOf(layer.output.data(), layer.out, channel);
    for (int y = 0; y < out.height; ++y) {
      // Windows are fixed at 2 by 2 without overlap: output (3, 1) is the largest of columns 6 and
      // 7 in rows 2 and 3.
      const float *upper = in.row(2 * y), *lower = in.row(2 * y + 1);
      for (int x = 0; x < out.width; ++x) {
        out.at(x, y) = std::max(std::max(upper[2 * x], upper[2 * x + 1]), std::max(lower[2 * x], lower[2 * x + 1]));
      }
    }
  }
}

void HandNet_ForwardRegion(const HandNetLayer& layer, const float* input) {
  const int cells = layer.out.area(), channels = layer.out.channels;
  for (int cell = 0; cell < cells; ++cell) {
    for (int channel = 0; channel < channels; ++channel) {
      // Values move from planes to one run per cell. With 169 cells and 54 channels, channel 4 of
      // cell 10 goes from 686 to 10 * 54 + 4 = 544.
      layer.output[cell * channels + channel] = input[channel * cells + cell];
    }
  }
  // Each step is one anchor's values, 54 / 9 = 6 in the built-in net. `num` must divide the
  // channels, or the walk could step over the end. The four coordinates stay raw.
  for (float* box = layer.output.begin(); box != layer.output.end(); box += channels / layer.num) {
    box[4] = HandNet_Activate(HandActivation::kLogistic, box[4]);
    if (layer.softmax) HandNet_Softmax({box + 5, static_cast<size_t>(layer.classes)});
  }
}

/// Of two sizes, the larger is visited at the steps of the smaller.
void HandNet_ForwardShortcut(const HandNetLayer& layer, const float* input, const HandNetLayer& source) {
  std::copy_n(input, layer.output.size(), layer.output.data());
  // A source 26 wide and a layer 13 wide give steps of 2 and 1, so every second source value is
  // added. The steps come from the widths and serve for the rows too.
  const int fromStep = std::max(source.out.width / layer.out.width, 1);
  const int toStep = std::max(layer.out.width / source.out.width, 1);
  for (int channel = 0; channel < std::min(source.out.channels, layer.out.channels); ++channel) {
    const View<float> from = PlaneOf(source.output.data(), source.out, channel);
    const View<float> to = PlaneOf(layer.output.data(), layer.out, channel);
    for (int y = 0; y * fromStep < from.height && y * toStep < to.height; ++y) {
      for (int x = 0; x < std::min(from.width, to.width); ++x) {
        to.at(x * toStep, y * toStep) += from.at(x * fromStep, y * fromStep);
      }
    }
  }
  HandNet_ActivateArray(layer.output.span(), layer.activation);
}

}  // namespace

Result HandNet_Forward(HandNet& net, TaskPool* pool, const float* input) {
  for (const HandNetLayer& layer : net.layers) {
    switch (layer.type) {
      case HandLayerType::kConvolution:
        RETURN_IF_FAILED(HandNet_ForwardConv(layer, input, net.memory, pool));
        break;
      case HandLayerType::kMaxPool:
        HandNet_ForwardMaxPool(layer, input);
        break;
      case HandLayerType::kRegion:
        HandNet_ForwardRegion(layer, input);
        break;
      case HandLayerType::kShortcut:
        // `index` must name a layer before this one, whose output is already filled in this run.
        HandNet_ForwardShortcut(layer, input, net.layers[layer.index]);
        break;
    }
    input = layer.output.data();
  }
  return POK;
}

}  // namespace zeph
