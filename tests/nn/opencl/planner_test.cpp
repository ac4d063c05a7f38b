/*
 * Checks how layers are planned into steps and tensors into shared images. Random graphs give the
 * broad test: their outputs must match the reference although driver calls fail between the
 * passes. Small graphs made by hand then pin down single rules: how many pool images a chain needs
 * and how large they get, which layers merge into one step, what happens when an id is written
 * twice, and how many tensors a model may have. For these the tests look into the built net, at
 * its `units`, `steps` and image pool.
 */
#include <random>

#include "nn/opencl/driver_spy.h"
#include "nn/opencl/pool.h"
#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace model;
using OpenClPlanner = OpenClTest;

/// Grows a graph from pieces that read any earlier tensors. Few kernels serve them all, so that little is compiled.
class RandomGraph {
 public:
  // All choices come from one generator in a fixed order, since braced lists are evaluated from
  // left to right. A seed therefore names the same graph each time.
  explicit RandomGraph(uint32_t seed) : generator_(seed) {
    tensors_ = {graph_.input("a", {1 + below(4), 3 + below(5), 3 + below(7)})};
    // The same shape as the first input, so that sums and concatenations can find a partner from
    // the start.
    tensors_.push_back(graph_.input("b", graph_.shape(tensors_[0])));
    for (int piece = 0; piece < 14; ++piece) tensors_.push_back(addPiece(tensors_[below(tensors_.size())]));
    // Copies, since an output that a layer reads cannot be fetched. They also keep old tensors alive to the end.
    for (int i = 1; i <= kQvrtMaxNetImages; ++i) {
      // Takes every second tensor from the newest backwards: i = 1 gives the last, i = 2 the third
      // from the end. The copies are not entered in `tensors_`, so its size stays put.
      graph_.output("out" + std::to_string(i), graph_.add(DropOut{}, tensors_[tensors_.size() + 1 - 2 * i]));
    }
  }

  const Graph& graph() const { return graph_; }

 private:
  // From 0 to `limit` - 1; the limit must not be 0.
  int below(size_t limit) { return static_cast<int>(generator_() % limit); }

  /// `first`, and tensors with planes of its size.
  std::vector<TensorId> partners(TensorId first, int count, bool sameChannels) {
    std::vector<TensorId> chosen = {first};
    // Comes to an end because `first` itself can be drawn and fits. A tensor may thus appear more
    // than once.
    while (std::ssize(chosen) < count) {
      const TensorId other = tensors_[below(tensors_.size())];
      Shape shape = graph_.shape(other);
      // With the channels made equal, only height and width decide.
      if (!sameChannels) shape.channels = graph_.shape(first).channels;
      if (shape == graph_.shape(first)) chosen.push_back(other);
    }
    return chosen;
  }

  /// Mostly followed by a Relu. Now and then the value before it is used again, which forbids fusing them.
  TensorId activate(TensorId tensor) {
    if (below(4) == 0) return tensor;
    // Once in the list, the value can be picked by a later piece or become an output.
    if (below(4) == 0) tensors_.push_back(tensor);
    return graph_.add(Relu{RandomFloats(graph_.shape(tensor).channels, 5)}, tensor);
  }

  // Brings the channels back to 1 to 5. Without it, five concatenated tensors of 5 channels would
  // pass 25 on to later pieces, and the counts would keep growing.
  TensorId pointwise(TensorId in) { return AddRandomFilter(graph_, Conv{.outChannels = 1 + below(5)}, in); }

  TensorId addPiece(TensorId in) {
    const Shape shape = graph_.shape(in);
    const bool isSmall = shape.height < 12 && shape.width < 12;
    switch (below(6)) {
      case 0:
        return activate(AddRandomFilter(graph_, Conv{.outChannels = 3, .kernel = 3, .pad = Padding::All(1)}, in));
      case 1:
        return activate(graph_.add(Sum{}, partners(in, 2 + below(3), true)));
      case 2:
        return pointwise(graph_.add(Concat{}, partners(in, 2 + below(4), false)));
      case 3:
        // Large planes are pooled instead, which ends the doubling: 11 can become 22, but 22 is
        // not doubled again.
        if (!isSmall) return graph_.add(Pooling{}, in);
        // Stride 2 makes 2 * (n - 1) + 3 values before the crop. One direction ends with exactly
        // 2n, the other with 2n or one less, so odd sizes occur too.
        return pointwise(activate(AddRandomFilter(
            graph_, Deconv{.outChannels = 2, .kernel = 3, .stride = 2, .crop = {1, 0, below(2), 1}}, in)));
      case 4: {
        // With 2 channels the middle part would be empty.
        if (shape.channels < 3) return pointwise(in);
        const std::vector<TensorId> parts = graph_.slice({0, {1, shape.channels - 2, 1}}, in);
        // The parts before the last wait for later pieces, and some may stay unread.
        tensors_.insert(tensors_.end(), parts.begin(), parts.end() - 1);
        return pointwise(parts.back());
      }
      default:
        return pointwise(in);
    }
  }

  std::mt19937 generator_;
  Graph graph_;
  std::vector<TensorId> tensors_;
};

TEST_F(OpenClPlanner, RandomGraphsMatchTheReferenceAlsoAfterAFailedPass) {
  const LogCapture quiet;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    TestNetCL net(RandomGraph(seed).graph());
    ASSERT_EQ(net.build(), 0);
    {
      DriverSpy<&OclEntryPoints::clSetKernelArg> arguments;
      // Stops the first pass at another argument for each seed, so that the passes below start
      // from a net that is only half prepared. The spy ends with this block.
      arguments.failingCall = 3 * seed;
      ASSERT_EQ(net.run(), -30);
    }
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(net.run(), 0);
      net.expectReferenceOutputs(1e-4);
      // Reversed before the failing pass, so that results left over from the good one would not
      // match in the next round.
      for (Floats& input : net.inputs) std::reverse(input.begin(), input.end());
      DriverSpy<&OclEntryPoints::clEnqueueNDRangeKernel> launches;
      // Fails launch 0 for seed 1 and launch 12 for seed 24.
      launches.failingCall = seed / 2;
      ASSERT_EQ(net.run(), -30);
    }
  }
}

TEST_F(OpenClPlanner, AChainAlternatesBetweenTwoImagesThatGrow) {
  Graph graph;
  TensorId tensor = graph.input("in", {3, 5, 9});
  for (const int channels : {3, 5, 2, 4}) tensor = AddRandomFilter(graph, Conv{.outChannels = channels}, tensor);
  graph.output("out", tensor);
  TestNetCL net(graph);
  ASSERT_EQ(net.buildAndRun(), 0);
  QvrtClNetCtx& ctx = net.net->stCtx;
  ASSERT_EQ(ctx.pstPoolImg.size(), 2u);
  // The input and the results take turns, so this image holds 3, 5 and 4 channels in succession.
  // The largest decides, rounded up to 6.
  EXPECT_EQ(ctx.pstPoolImg[0].slices, 6);

  // Unplanned scratch gets the image that does not hold the output, if that is large enough in every direction.
  EXPECT_EQ(QvrtClScratch().borrow(ctx, 0, {3, 0, 1, 7, 1}), QVRT_CL_ERR_IMAGE);
  QvrtClScratch scratch;
  // The second image held at most 3 channels of 5 by 9; rounding up leaves room for 4, 6 and 12.
  EXPECT_EQ(scratch.borrow(ctx, 0, {3, 0, 4, 6, 12}), 0);
  EXPECT_EQ(scratch.image, &ctx.pstPoolImg[1]);
  // Even the smallest request fails while `scratch` holds the one free image.
  EXPECT_EQ(QvrtClScratch().borrow(ctx, 0, {3, 0, 1, 1, 1}), QVRT_CL_ERR_IMAGE);
}

TEST_F(OpenClPlanner, LayersFuseOnlyWhereNothingIsLost) {
  using Body = TensorId (*)(Graph&, TensorId in);
  // Static, so that the bodies below can use it without a capture and still turn into function
  // pointers.
  static const auto conv = [](Graph& g, TensorId in, int dilation = 1) {
    return AddRandomFilter(g, Conv{.outChannels = 4, .kernel = 3, .dilation = dilation, .pad = Padding::All(dilation)},
                           in);
  };
  static const auto shuffle = [](Graph& g, std::vector<TensorId> inputs, int layersAfter) {
    TensorId out = g.add(ChannelTranspose{2}, g.add(ChannelConcat{}, std::move(inputs)));
    out = g.add(Reshape{g.shape(out)}, out);
    while (layersAfter-- > 0) out = g.add(DropOut{}, out);
    return out;
  };
  // The number tells how many layers vanish into others. A dilation of 3 prevents it, and so does
  // a Relu that does not read the convolution before it, or whose input is also an output of the
  // graph.
  const std::pair<Body, size_t> layersSaved[] = {
      {[](Graph& g, TensorId in) { return g.add(Relu{}, conv(g, in, 2)); }, 1},
      {[](Graph& g, TensorId in) { return g.add(Relu{}, conv(g, in, 3)); }, 0},
      {[](Graph& g, TensorId in) { return conv(g, in), g.add(Relu{}, in); }, 0},
      {[](Graph& g, TensorId in) { return g.output("before", in = conv(g, in)), g.add(Relu{}, in); }, 0},
      {[](Graph& g, TensorId in) {
         // A plain sum takes in the Relu; with factors, or with a maximum in its place, both
         // layers stay.
         return g.add(Relu{}, g.add(Sum{}, {in, in}));
       },
       1},
      {[](Graph& g, TensorId in) {
         return g.add(Relu{}, g.add(Sum{{1, 2}}, {in, in}));
       },
       0},
      {[](Graph& g, TensorId in) {
         return g.add(Relu{}, g.add(Maximum{}, {in, in}));
       },
       0},
      {[](Graph& g, TensorId in) {
         // The only shuffle that gets shorter: one tensor read twice, with two layers behind it.
         // One layer behind it, a third input or two different inputs each prevent that.
         return shuffle(g, {in, in}, 2);
       },
       2},
      {[](Graph& g, TensorId in) {
         return shuffle(g, {in, in}, 1);
       },
       0},
      {[](Graph& g, TensorId in) {
         return shuffle(g, {in, in, in}, 2);
       },
       0},
      {[](Graph& g, TensorId in) {
         return shuffle(g, {in, conv(g, in)}, 2);
       },
       0},
  };
  for (const auto& entry : layersSaved) {
    Graph graph;
    graph.output("out", entry.first(graph, graph.input("in", {2, 4, 4})));
    TestNetCL net(graph);
    ASSERT_EQ(net.build(), 0);
    // Units count the layers and steps what is left to run, so the difference is the number of
    // layers taken in by others.
    EXPECT_EQ(net.net->units.size() - net.net->steps.size(), entry.second) << "case " << &entry - layersSaved;
  }
}

TEST_F(OpenClPlanner, ALayerMayReuseItsInputsId) {
  Graph graph;
  const TensorId first = graph.add(DropOut{2}, graph.input("in", {2, 3, 5}));
  graph.output("out", graph.add(DropOut{3}, graph.add(Sigmoid{}, first)));
  TestNetCL net(graph);
  // The Sigmoid's result moves to the id of its own input. One id then stands for two values in
  // turn, and the last scaling must get the later one.
  float* sigmoid = net.record(QVRT_LAYER_SIGMOID);
  sigmoid[5] -= 1;   // its output
  sigmoid[12] -= 1;  // the next layer's input
  ASSERT_EQ(net.buildAndRun(), 0);
  net.expectReferenceOutputs(1e-4);
  // The Sigmoid reads the old value while it writes the new one, so a shared id must not become a
  // shared image.
  EXPECT_EQ(net.net->stCtx.pstPoolImg.size(), 2u);
}

TEST_F(OpenClPlanner, RefusesMoreImagesThanATagCanNumber) {
  // With the input and the output, 253 unread results make 255 tensors, which are still accepted;
  // 256 are not.
  for (const int unread : {253, 254}) {
    Graph graph;
    const TensorId in = graph.input("in", {1, 1, 1});
    for (int i = 0; i < unread; ++i) graph.add(Sigmoid{}, in);
    graph.output("out", graph.add(Sigmoid{}, in));
    EXPECT_EQ(TestNetCL(graph).build(), unread == 253 ? 0 : QVRT_CL_ERR_MODEL);
  }
}

}  // namespace
}  // namespace zeph::test
