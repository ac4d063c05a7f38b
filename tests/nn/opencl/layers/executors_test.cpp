// What the executors decide by themselves: refusals, work sizes, and forms that only a description can ask for.
#include "nn/opencl/layers/codes.h"
#include "nn/opencl/layers/small_graphs.h"
#include "nn/opencl/layers/tiles.h"
#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace small_graphs;

using OpenClExecutors = OpenClTest;

constexpr int kConvPadType = 12;  // among the values of the record

// A refusal may come from the build or from the run, since buildAndRun returns the first status
// that is not 0. The test therefore fixes the code and not the moment.
TEST_F(OpenClExecutors, RefuseWhatTheyHaveNoKernelFor) {
  // Overwrites one value in the written record of a layer. The default position of -1 means that
  // the graph is used as it was written.
  struct Edit {
    QvrtLayerType type = QVRT_LAYER_INPIMG;
    int position = -1;
    float value = 0;
  };
  // Where a graph cannot express the fault, a valid one is written first and the edit spoils it.
  // Writing 4 over the operation of a Clip, for instance, leaves a maximum with a single operand.
  // Writing 2 over the factor of an UpSample by 4 gives a supported factor, but one that no longer
  // agrees with the output sides written for 4, hence a different code from the plain upsample by
  // 4.
  const struct {
    const char* what;
    QvrtStatus code;
    Graph graph;
    Edit edit = {};
  } cases[] = {
      {"6 x 6 convolution", QVRT_CL_ERR_CONV, Filtered({3, 7, 7}, Conv{2, 6})},
      {"whole input of one channel", QVRT_CL_ERR_CONV, Layer({1, 5, 7}, WholeInputConv{false, Values(35)})},
      {"border type 3",
       QVRT_CL_ERR_BORDER,
       Filtered(kImage, Conv{2, 3, 1, 1, 1, Padding::All(1)}),
       {QVRT_LAYER_CONV, kConvPadType, 3}},
      {"18 x 18 from 2 x 2", QVRT_CL_ERR_DECONV, Filtered({3, 2, 2}, Deconv{2, 18, 18})},
      {"depthwise 3 x 3 stride 3", QVRT_CL_ERR_DECONV, Filtered(kImage, Deconv{3, 3, 3, 1, 3})},
      {"fused pairs", QVRT_CL_ERR_DECONV, Filtered({4, 3, 3}, Deconv{2, 2, 2, 1, 2}, true)},
      {"unknown operation", QVRT_CL_ERR_ELTWISE, Chain({kImage, kImage}, {Sum{}}), {QVRT_LAYER_ELTWISE, 0, 3}},
      {"two coefficients for one input", QVRT_CL_ERR_OPERAND, Layer(kImage, Clip{}), {QVRT_LAYER_ELTWISE, 0, 0}},
      {"maximum of one", QVRT_CL_ERR_ELTWISE, Layer(kImage, Clip{}), {QVRT_LAYER_ELTWISE, 0, 4}},
      {"clip without limits", QVRT_CL_ERR_OPERAND, Chain({kImage, kImage}, {Sum{}}), {QVRT_LAYER_ELTWISE, 0, 6}},
      {"difference before a Relu", QVRT_CL_ERR_ELTWISE, Chain({kImage, kImage}, {Difference{}, Relu{}})},
      {"product with a row", QVRT_CL_ERR_GENERAL, Chain({kImage, {3, 1, 7}}, {Product{}})},
      {"product of unequal planes", QVRT_CL_ERR_GENERAL, Chain({kImage, {3, 3, 3}}, {Product{}})},
      {"softmax of a vector along 770", QVRT_CL_ERR_SOFTMAX, Layer(kVector, Softmax{}), {QVRT_LAYER_SOFTMAX, 10, 770}},
      {"2 x 2 stride-1 average", QVRT_CL_ERR_POOLING, Layer(kImage, Pooling{true, 2, 1})},
      {"unknown method", QVRT_CL_ERR_POOLING, Layer(kImage, GlobalPooling{}), {QVRT_LAYER_POOLING, 11, 2}},
      {"6 x 6 pooling", QVRT_CL_ERR_POOLING_WINDOW, Layer({3, 7, 7}, Pooling{false, 6, 1})},
      {"unpooling by 3", QVRT_CL_ERR_POOLING_WINDOW, Chain({{3, 2, 3}, kImage}, {Unpooling{3, 3}})},
      {"concat of one", QVRT_CL_ERR_CONCAT, Layer(kImage, Concat{})},
      {"slice into one", QVRT_CL_ERR_SLICE, Layer(kImage, Slice{0, {3}})},
      {"identity permutation", QVRT_CL_ERR_PERMUTE, Layer(kImage, Permute{})},
      {"flatten 3 columns", QVRT_CL_ERR_FLATTEN, Layer({2, 2, 3}, Flatten{})},
      {"flatten planes", QVRT_CL_ERR_FLATTEN_AXES, Layer(kImage, Flatten{true})},
      {"upsample by 4", QVRT_CL_ERR_UPSAMPLE_STRIDE, Layer(kImage, UpSample{4})},
      {"upsample to other sides", QVRT_CL_ERR_UPSAMPLE_SIDES, Layer(kImage, UpSample{4}), {QVRT_LAYER_UPSAMPLE, 0, 2}},
      {"ratios 2 and 4", QVRT_CL_ERR_GEOMETRY, Layer({1, 8, 8}, ResizeBilinear{{4, 2}})},
      {"aligned ratio 4", QVRT_CL_ERR_GEOMETRY, Layer({1, 9, 9}, ResizeBilinear{3, true})},
      {"Lrn within 4 x 4", QVRT_CL_ERR_GEOMETRY, Layer(kImage, Lrn{4, 1, 1, true})},
      {"shuffle of no groups",
       QVRT_CL_ERR_GEOMETRY,
       Layer(kImage, ShuffleChannel{}),
       {QVRT_LAYER_SHUFFLE_CHANNEL, 0, 0}},
      {"uneven groups", QVRT_CL_ERR_GEOMETRY, Layer(kImage, GroupNorm{}), {QVRT_LAYER_GROUP_NORM, 0, 2}},
      {"disabled transpose",
       QVRT_CL_ERR_GEOMETRY,
       Layer(kImage, Transpose{Transpose::kHeightWidth}),
       {QVRT_LAYER_TRANSPOSE_HW, 0, 0}},
      {"wrong direction", QVRT_CL_ERR_FORWARD, Layer({4, 2, 2}, SpaceToDepth{}), {QVRT_LAYER_SPACE_DEPTH, 0, 1}},
      {"priors that overflow",
       QVRT_CL_ERR_GEOMETRY,
       Chain({kImage, kImage}, {PriorBox{{2}, {}, {2}}}),
       {QVRT_LAYER_PRIORBOX, 3, 1}},
  };
  for (const auto& test : cases) {
    TestNetCL net(test.graph);
    // The edit has to precede the build, which takes its pointers and contents from the model at
    // that moment.
    if (test.edit.position >= 0) net.record(test.edit.type)[test.edit.position] = test.edit.value;
    EXPECT_EQ(net.buildAndRun(), test.code) << test.what;
  }
}

// The border flag in the graph steers only the reference here, because the type in the record is
// overwritten afterwards. Type 2 must then agree with a fill of 0.5, and types 5 and -1 with a
// repeated edge. Type 3 is not among the unknown ones: it is refused, as the table of refusals
// shows.
TEST_F(OpenClExecutors, BorderType2FillsAndUnknownTypesRepeatTheEdge) {
  for (const auto& [type, edge] : {std::pair{2.0f, false}, {5.0f, true}, {-1.0f, true}}) {
    SCOPED_TRACE(type);
    // The four paddings are not all equal, so sides that were swapped would show in the output.
    TestNetCL net(Filtered({5, 5, 7}, Conv{5, 3, 1, 1, 5, {1, 2, 3, 1, edge, 0.5f}}));
    net.record(QVRT_LAYER_CONV)[kConvPadType] = type;
    ASSERT_EQ(net.buildAndRun(), 0);
    net.expectReferenceOutputs();
  }
}

// The weight order of a deconvolution is the framework's, and the weight array the one that the CPU back end reads.
TEST_F(OpenClExecutors, GroupedDeconvolutionsTakeTheWeightsOfTheCpuBackEnd) {
  // Four channels go in and six come out in two groups, so each group maps 2 to 3. The unequal
  // counts make a mix-up of input and output order change the result.
  for (const QvrtFramework framework : {QVRT_FRAMEWORK_CEIL, QVRT_FRAMEWORK_SAME}) {
    // A deconvolution kernel, and a window that runs as a convolution with turned kernels.
    for (const Deconv& deconv : {Deconv{6, 2, 2, 1, 2}, Deconv{6, 3, 1, 1, 2}}) {
      SCOPED_TRACE(testing::Message() << framework << ", " << deconv.kernel.x << " x " << deconv.kernel.y);
      Graph graph(framework);
      graph.output("out", graph.add(Weighted(deconv, 4), graph.input("in", {4, 5, 7})));
      TestNetCL net(graph);
      // Only the weights are replaced; the description stays the one written for OpenCL. The net
      // must be built after this, since build passes on the current param.
      net.model.param = WriteCpuModel(graph).param;
      ASSERT_EQ(net.buildAndRun(), 0);
      net.expectReferenceOutputs();
    }
  }
}

// The graph is written as a product and its record is then turned into a sum, so the reference
// outputs do not apply and the expected values are worked out here.
TEST_F(OpenClExecutors, ASumCentresASmallerOperand) {
  TestNetCL net(Chain({{1, 3, 6}, {1, 1, 2}}, {Product{}}));
  net.record(QVRT_LAYER_ELTWISE)[0] = QVRT_CL_ELTWISE_SUM;
  ASSERT_EQ(net.buildAndRun(), 0);
  // Each of the two small values serves three columns, in every row. For i = 10 the column is 4,
  // and 4 / 3 = 1 picks the second value; for i = 8 the column is 2 and picks the first.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(net.outputs[0][i], net.inputs[0][i] + net.inputs[1][i % 6 / 3]) << i;
}

// A model's list of local sizes is tuned for these.
TEST(OpenClTiles, GiveTheGlobalSizes) {
  // The slot is resolved from the kernel's name alone, so no net is built for the count.
  const auto count = [](QvrtClSlot slot) {
    const QvrtClWorkSize size = qvCountTilesCL(slot.program(), {.channels = 12, .height = 17, .width = 35});
    return std::array{size.x, size.y, size.z};
  };
  // The 35 columns in fours round up to 9, and 12 channels in sixes give 2. The other two programs
  // get the same tensor, yet their counts differ in y, 16 and 5 against 17 here, so a size cannot
  // be carried over from one program to another.
  EXPECT_EQ(count("qvConvRelu1x1S1C6Kernel"), (std::array{9, 17, 2}));
  EXPECT_EQ(count("qvConv3x3D16Kernel"), (std::array{9, 16, 6}));
  EXPECT_EQ(count("qvDeconvRelu3x3S2Kernel"), (std::array{12, 5, 5}));
}

}  // namespace
}  // namespace zeph::test
