// Whole nets: encoded, built, run and compared with the reference; then broken in every way.
#include "nn/cpu/net.h"

#include <set>

#include "nn/cpu/test_net.h"

namespace zeph::test {
namespace {

using namespace model;

// Names the outputs out0, out1 and so on in list order. The graph must come by reference: callers
// add layers to it inside the argument list, and those have to be present when the body runs.
Graph WithOutputs(Graph& graph, const std::vector<TensorId>& outputs) {
  for (const TensorId output : outputs) graph.output("out" + std::to_string(graph.outputs().size()), output);
  return graph;
}

/// Residual blocks and two heads, in the manner of the body detector.
Graph BranchingNet() {
  Graph g;
  // Half the kernel as padding keeps the map size at stride 1 for odd kernels, which the residual
  // sums in block rely on.
  const auto conv = [&](TensorId input, int channels, int kernel, int stride = 1, int groups = 1) {
    const Conv op = {channels, kernel, stride, 1, groups, Padding::All(kernel / 2)};
    return AddRandomFilter(g, op, input);
  };
  // Widens 5 channels to 9, filters each channel separately, and returns to 5 so that the sum gets
  // two equal shapes. The input must therefore have 5 channels.
  const auto block = [&](TensorId input) {
    const TensorId wide = g.add(Relu{{0.1f}}, conv(input, 9, 1));
    return g.add(Sum{}, {input, conv(g.add(Relu6{}, conv(wide, 9, 3, 1, 9)), 5, 1)});
  };
  // The input name has exactly 20 characters, which fills the ten two-character slots of a name
  // record and leaves no room for a terminator.
  const TensorId fine = block(g.add(Relu{}, conv(g.input("twenty_characters_ok", {3, 11, 19}), 5, 3, 2)));
  const TensorId coarse = block(conv(fine, 5, 3, 2));
  // The strides take 11 x 19 to 6 x 10 and then to 3 x 5. Doubling the coarse map gives 6 x 10
  // again, so it can be joined with the fine one.
  const TensorId joined = g.add(Concat{}, {g.add(UpSample{2, RandomFloats(5, 1)}, coarse), fine});
  return WithOutputs(g, {coarse, conv(joined, 6, 1)});
}

Graph ElementwiseNet(QvrtFramework framework) {
  Graph g(framework);
  const TensorId a = g.input("a", {4, 5, 7}), b = g.input("b", {4, 5, 7});
  const TensorId normalised = g.add(BatchNorm{RandomFloats(4, 1), RandomFloats(4, 2)}, a);
  const TensorId sum = g.add(Sum{{2, -1, 0.5f}}, {a, b, g.add(Relu{RandomFloats(4, 3)}, normalised)});
  // Global pooling leaves one value per channel, so the product below has to spread this gate over
  // whole planes.
  const TensorId gate = g.add(Sigmoid{}, g.add(GlobalPooling{}, sum));
  const TensorId product = g.add(Product{}, {sum, gate, g.add(Pooling{.kernel = {3, 4}, .stride = 1}, b)});
  const TensorId largest = g.add(Maximum{}, {a, normalised, g.add(ChannelAdd{RandomFloats(4, 4)}, b)});
  const TensorId scaled = g.add(Scale{RandomFloats(4, 5), RandomFloats(4, 6)}, g.add(DropOut{0.5f}, largest));
  const TensorId local = g.add(Lrn{2, 2, 0.5f, true}, g.add(Lrn{3}, g.add(ChannelScale{RandomFloats(4, 7)}, scaled)));
  const TensorId unit = g.add(Normalize{true, false, 0.01f}, g.add(Normalize{.scale = RandomFloats(4, 8)}, local));
  // The last sum reads both inputs again, so their contents must survive all the layers in
  // between.
  return WithOutputs(g, {product, scaled, unit, g.add(Softmax{1}, g.add(Sum{}, {a, b, unit}))});
}

Graph ResamplingNet(QvrtFramework framework) {
  Graph g(framework);
  const TensorId image = g.input("image", {4, 7, 9});
  const TensorId pooled = g.add(Pooling{.kernel = {3, 2}, .stride = {1, 2}}, image);
  // Unpooling repeats the window and stride of the pooling and reads the original image to find
  // where each maximum was.
  const TensorId restored = g.add(Unpooling{{3, 2}, {1, 2}}, {pooled, image});
  // Uneven explicit pads are used with the other framework; under QVRT_FRAMEWORK_SAME the pooling
  // gets none.
  const Padding pad = framework == QVRT_FRAMEWORK_SAME ? Padding{} : Padding{1, 0, 2, 1};
  const TensorId blurred = g.add(Pooling{true, 3, 2, pad}, image);
  const TensorId grouped = AddRandomFilter(g, Deconv{6, 4, 2, 1, 2, {1, 2, 0, 1}}, blurred);
  const TensorId dilated = AddRandomFilter(g, Deconv{2, {2, 3}, {2, 1}, {1, 2}}, blurred, false);
  const TensorId resized = g.add(ResizeBilinear{{5, 6}, true}, g.add(ResizeBilinear{{6, 7}}, blurred));
  // The two upsamplings here have a single weight and no weight; the one in BranchingNet has a
  // weight for each channel.
  return WithOutputs(g, {restored, grouped, dilated, g.add(UpSample{3, {2}}, resized), g.add(UpSample{4}, blurred)});
}

Graph ReshapingNet() {
  Graph g;
  const TensorId image = g.add(ShuffleChannel{2}, g.input("image", {6, 3, 5}));
  // The width 5 is cut into 2 and 3. Joining the parts in swapped order below keeps the shape 6 x
  // 3 x 5 but moves the columns, so a copy that ignored the order would show.
  const std::vector<TensorId> parts = g.slice(Slice{2, {2, 3}}, image);
  const TensorId turned = g.add(Permute{{1, 2, 0}}, g.add(Concat{2}, {parts[1], parts[0]}));
  const TensorId flat = g.add(Flatten{}, turned);
  const TensorId scores = g.add(FullyConnected{5, RandomFloats(5 * 90, 1), RandomFloats(5, 2)}, flat);
  const TensorId mapped = g.add(BatchNorm{RandomFloats(5, 3), RandomFloats(5, 4)}, g.add(DropOut{0.3f}, scores));
  const TensorId classes = g.add(Softmax{}, g.add(Relu{RandomFloats(5, 5)}, mapped));
  // Here 90 weights serve 6 channels of 15 values and give 6 results, one for each bias. The last
  // layer of this net spends its 90 weights on a single result over the whole input.
  const TensorId dots = g.add(WholeInputConv{true, RandomFloats(90, 6), RandomFloats(6, 7)}, image);
  const TensorId vectors = g.add(Concat{}, {classes, dots, g.add(GlobalPooling{false, true}, image)});
  return WithOutputs(
      g, {g.add(Reshape{{2, 9, 5}}, flat), vectors, g.add(WholeInputConv{false, RandomFloats(90, 8)}, image)});
}

Graph DetectionNet() {
  Graph g;
  const TensorId image = g.input("image", {2, 12, 18});
  const TensorId cells = AddRandomFilter(g, Conv{4, 6, 6}, image);
  const auto head = [&](int channels) { return AddRandomFilter(g, Conv{channels}, cells); };
  // The 4 is the number of priors in a cell and must match the PriorBox below: the minimum size,
  // the mixed size, ratio 2 and its inverse. Moving the channels last puts the values of one prior
  // side by side.
  const auto perPrior = [&](int values) { return g.add(Flatten{}, g.add(Permute{{1, 2, 0}}, head(4 * values))); };
  const TensorId priors = g.add(PriorBox{{5}, {9}, {2}, true, true, {0.1f, 0.15f, 0.2f, 0.25f}}, {cells, image});
  // The 12 x 18 image gives 2 x 3 cells, and 6 cells with 4 priors make 24 rows of 3 classes.
  const TensorId confidence = g.add(Softmax{1}, g.add(Reshape{Shape::Matrix(24, 3)}, perPrior(3)));
  const TensorId found = g.add(DetectionOutput{3, 1, 9, 7, 0.4f, 0.3f}, {perPrior(4), confidence, priors});

  // With zero weights the result is just the bias, so the height 12, width 18 and scale 1 reach
  // the proposal layer whatever the input holds.
  const TensorId imageInfo = g.add(FullyConnected{3, Floats(3 * 24), {12, 18, 1}}, cells);
  // Two ratios and two scales make 4 anchors, which need 2 * 4 = 8 score channels and 4 * 4 = 16
  // delta channels.
  const TensorId regions = g.add(Proposal{6, 4, 20, 3, 0.5f, 2, {0.5f, 1}, {1, 2}}, {head(8), head(16), imageInfo});
  return WithOutputs(g, {priors, found, regions, g.add(RoiPool{2, 0.5f, true}, {image, regions})});
}

// The number in a failure trace of the reference test is a position in this list, counted from 0.
std::vector<Graph> AllNets() {
  return {BranchingNet(), ElementwiseNet(QVRT_FRAMEWORK_CEIL), ResamplingNet(QVRT_FRAMEWORK_CEIL), ReshapingNet(),
          DetectionNet(), ElementwiseNet(QVRT_FRAMEWORK_SAME), ResamplingNet(QVRT_FRAMEWORK_SAME)};
}

/// Input, Conv, Relu, Pooling.
Graph SmallNet() {
  // The fault table below patches this net by record position and expects 3 * 4 * 9 = 108 filter
  // weights, so a change here has to be carried over there.
  Graph g;
  const TensorId features = AddRandomFilter(g, Conv{4, 3, 1, 1, 1, Padding::All(1)}, g.input("data", {3, 6, 6}));
  return WithOutputs(g, {g.add(Pooling{}, g.add(Relu{}, features))});
}

class CpuNet : public testing::Test {
 protected:
  // The capture lasts for the whole test, so counts include messages from earlier nets of the same
  // test.
  LogCapture log;
};

TEST(CpuNetResults, EveryLayerTypeMatchesTheReference) {
  std::set<int32_t> types;
  int index = 0;
  for (const Graph& graph : AllNets()) {
    SCOPED_TRACE(index++);
    ExpectNetMatchesReference(graph);
    const LogCapture quiet;
    TestNet built(graph);
    ASSERT_EQ(built.build(), 0);
    for (const QvrtLayerUnit& unit : built.net->layers()) types.insert(unit.iLayerType);
  }
  // Ties the nets to the record variant: a new layer type makes this fail until one of the nets
  // uses it.
  EXPECT_EQ(types.size(), std::variant_size_v<QvrtLayerRecord>);
}

// Written out by hand, so that the writer and the parser cannot agree on a wrong encoding.
TEST_F(CpuNet, RunsALiteralModelOnPackedPixels) {
  // clang-format off
  const float proto[] = {
      1, 1, 5, 118, 0, 3, 2,                                      // header
      0x550A, 0x87700C, 3, 3, 1, 2,                               // InpImg
      0x5501, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 7.9f, 0,  // Conv, padded on the right with 7
      0x88800C, 3, 3, 1, 2, 0x77700D, 3, 1, 1, 3,                 // its tensors
      43690,
      1, 0x87700C, 24932, 24948, 0, 0, 0, 0, 0, 0, 0, 0,          // "data"
      1, 0x77700D, 'y' + 256 * ' ', 'z', 0, 0, 0, 0, 0, 0, 0, 0,  // "y", ended by a blank
  };
  // clang-format on
  const struct {
    // The fields are each four bytes wide, so the struct has no gaps and its bytes can be passed
    // as the parameter block: precision, weight count, weights, bias count, bias.
    int32_t precision = 0, weightCount = 3;
    float weights[3] = {1, 10, 100};
    int32_t biasCount = 1;
    float bias = 0.5f;
  } param;
  float mean[] = {1, 2, 3};
  const float norm[] = {1, 1, 2};
  const SuperNetInf creation = {1,
                                proto,
                                {reinterpret_cast<const uint8_t*>(&param), sizeof param},
                                {{"data", 1, 1, 0, QVRT_PIXEL_RGB, mean, norm}}};
  PST_QVRTNET* nets = qvSuperNetCreate(1, &creation);
  ASSERT_NE(nets, nullptr);
  mean[0] = 99;  // the net has its own copy

  uint8_t pixels[] = {2, 4, 6, 1, 2, 3};
  std::array<float, 4> result = {-1, -1, -1, -1};
  const NetInferInf pass = {
      1, 1, {{QVRT_NET_DATA_U8, "data", 3, 1, 2, 0, 0, pixels}}, {{0, "y", 1, 1, 3, 4, 4, result.data()}}};
  EXPECT_EQ(qvSuperNetForward(nets, 1, &pass), 0);
  // The first pixel becomes (2 - 1) * 1, (4 - 2) * 1, (6 - 3) * 2 = 1, 2, 6, which gives 1 + 20 +
  // 600 + 0.5. The second equals the mean and leaves the bias. The third is padding, 7 * 111 +
  // 0.5, so the pad value is not normalised. The fourth lies beyond the width 3 and stays.
  EXPECT_EQ(result, (std::array{621.5f, 0.5f, 777.5f, -1.0f}));
  qvSuperNetRelease(1, nets);
}

TEST_F(CpuNet, ALongChainTakesTwoBuffersAndAWideNetTooMany) {
  const auto chain = [](bool keepAll) {
    Graph g;
    std::vector<TensorId> links = {g.input("data", {1, 2, 2})};
    // Each step adds two layers, but links keeps just the result of the second.
    for (int i = 0; i < 300; ++i) links.push_back(g.add(Relu{}, g.add(ChannelAdd{{1}}, links.back())));
    // Summing all links keeps 301 images alive until the end, while the plain chain needs one
    // layer's input and output at a time.
    return WithOutputs(g, {keepAll ? g.add(Sum{}, links) : links.back()});
  };
  TestNet narrow(chain(false));
  ASSERT_EQ(narrow.buildAndRun(), 0);
  EXPECT_EQ(narrow.net->pstPond.size(), 2u);
  narrow.expectReferenceOutputs();
  EXPECT_EQ(TestNet(chain(true)).build(), QVRT_ERR_MODEL);
  EXPECT_EQ(log.count("Pond Is Out"), 1);
}

TEST_F(CpuNet, FaultsOfAModelOrACallHaveTheirCodes) {
  // Positions count from the value after the layer type. In the literal model above, 16
  // convolution parameters come before the input tensor, and a tensor takes five values, its id
  // first and its height at offset 3.
  constexpr int kConvInput = 16, kReluOutput = 7;  // positions of tensors in their records
  // Each entry damages one thing in a fresh SmallNet: the description, the parameters, the
  // creation data or the pass. For example, proto[6] is the layer count, and 5 promises one layer
  // more than the net has.
  const struct {
    QvrtStatus status;
    const char* message;
    void (*spoil)(TestNet&);
  } cases[] = {
      {-1, "Platform is error: 2", [](TestNet& n) { n.model.proto[5] = 2; }},
      {4100, "Lost Some Layer", [](TestNet& n) { n.model.proto[6] = 5; }},
      {4100, "RELU framework", [](TestNet& n) { n.model.proto[0] = 17; }},
      {4100, "The number of group is 0", [](TestNet& n) { n.record(QVRT_LAYER_CONV)[7] = 0; }},
      {4100, "CONV Feature-Map Size", [](TestNet& n) { n.record(QVRT_LAYER_CONV)[2] = 0; }},
      {4100, "POOL Feature-Map Size", [](TestNet& n) { n.record(QVRT_LAYER_POOLING)[0] = 0; }},
      {4100, "produces image 2", [](TestNet& n) { n.record(QVRT_LAYER_CONV)[kConvInput] += 1; }},
      {4100, "produces image 1", [](TestNet& n) { n.record(QVRT_LAYER_CONV)[kConvInput + 3] += 1; }},
      {4100, "OutPlace", [](TestNet& n) { n.record(QVRT_LAYER_RELU)[kReluOutput] += 9; }},
      {4100, "Input Image Num Err: 2 1", [](TestNet& n) { n.creation.iInpImgNum = 2; }},
      {4100, "", [](TestNet& n) { n.creation.iInpImgNum = 7; }},
      {4100, "No Matched Input", [](TestNet& n) { n.creation.astMeanNorm[0].szName[0] = 'x'; }},
      {4100, "Mean/Norm Data Err", [](TestNet& n) { n.creation.astMeanNorm[0].iHasMean = 1; }},
      {4106, "half-precision", [](TestNet& n) { std::memcpy(n.model.param.data(), &kQvrtPrecisionHalf, 4); }},
      {4106, "quantized", [](TestNet& n) { n.model.param[1] = 1; }},
      {4106, "iKnlSize: 109", [](TestNet& n) { ++n.model.param[4]; }},
      {4106, "overruns", [](TestNet& n) { n.model.param.pop_back(); }},
      {4103, "No Matching Input", [](TestNet& n) { n.pass.astInpImg[0].szName[0] = 'x'; }},
      {4105, "", [](TestNet& n) { n.pass.iInpImgNum = 7; }},
      {4105, "iInnerNetOutImgNum != iOutImgNum: 1 0", [](TestNet& n) { n.pass.iOutImgNum = 0; }},
      {4105, "Output ImgID Err", [](TestNet& n) { n.pass.astOutImg[0].szName[0] = 'x'; }},
      {4105, "too small", [](TestNet& n) { n.pass.astOutImg[0].iImgWth = 2; }},
      {4105, "Not Supported Shape",
       [](TestNet& n) { std::swap(n.pass.astOutImg[0].iImgChnl, n.pass.astOutImg[0].iImgHgt); }},
  };
  for (const auto& [status, message, spoil] : cases) {
    TestNet net(SmallNet());
    spoil(net);
    // The log is shared by all cases and some messages recur, so a case must raise the count. An
    // empty message means that the status alone is checked.
    const int before = log.count(message);
    EXPECT_EQ(net.buildAndRun(), status) << message;
    EXPECT_TRUE(*message == 0 || log.count(message) > before) << message;
  }
}

TEST_F(CpuNet, RefusesWhatWouldReadOrLeaveStaleMemory) {
  Graph g;
  const TensorId wide = g.input("wide", {3, 2, 2});
  g.input("narrow", {2, 2, 2});
  TestNet product(WithOutputs(g, {g.add(Product{}, {wide, wide})}));
  // Points at the second input tensor in the record, so that the patch below can redirect it to
  // the other image.
  float* secondFactor = product.record(QVRT_LAYER_ELTWISE) + 7;
  secondFactor[0] += 1;  // the id and the channels of "narrow"
  // The channels must follow the id. Otherwise the mismatch with the producing layer would be
  // refused while building, and the check inside the product would not be reached.
  secondFactor[2] = 2;
  EXPECT_EQ(product.buildAndRun(), QVRT_ERR_ELTWISE_PARAM);

  // Two images claim the first output's id, so the count fits although the second output is missing.
  Graph twice;
  const TensorId image = twice.input("image", {1, 2, 2});
  TestNet missing(WithOutputs(twice, {image, twice.add(Flatten{}, image)}));
  // Lowers the id of the flattened output by one, which makes it the id of the image itself.
  missing.record(QVRT_LAYER_FLATTEN)[7] -= 1;
  EXPECT_EQ(missing.buildAndRun(), QVRT_ERR_OUTPUT);
  EXPECT_EQ(log.count("Cant Find Matching Output Image: out1"), 1);
}

TEST_F(CpuNet, OutputsFollowTheCallersLayout) {
  Graph g;
  const TensorId image = g.input("image", {2, 2, 1});
  TestNet net(WithOutputs(g, {image, g.add(GlobalPooling{false, true}, image), g.add(GlobalPooling{false}, image)}));
  // Plane 0 holds 1 and 2, plane 1 holds 4 and 3, so the global maxima are 2 and 4.
  net.inputs[0].assign({1, 2, 4, 3});
  Floats pitched(10), vectorAsPlanes(4), planesAsRow(2);
  // The buffer has rows of 2 and planes of 5 values, although the image is one column wide. Its
  // values land at 0, 2, 5 and 7, and the zeros between them must stay.
  net.pass.astOutImg[0] = {0, "out0", 2, 2, 2, 2, 5, pitched.data()};
  // A plane pitch of 3 puts the two values of the vector at 0 and 3.
  net.pass.astOutImg[1] = {0, "out1", 2, 1, 1, 1, 3, vectorAsPlanes.data()};
  // Here two planes of one value each are received as a single row of two.
  net.pass.astOutImg[2] = {0, "out2", 1, 1, 2, 2, 2, planesAsRow.data()};
  ASSERT_EQ(net.buildAndRun(), 0);
  EXPECT_EQ(pitched, (Floats{1, 0, 2, 0, 0, 4, 0, 3, 0, 0}));
  EXPECT_EQ(vectorAsPlanes, (Floats{2, 0, 0, 4}));
  EXPECT_EQ(planesAsRow, (Floats{2, 4}));
}

TEST_F(CpuNet, AFailingNetStopsNeitherTheNextNetNorItsOwnNextPass) {
  TestNet first(SmallNet()), second(BranchingNet());
  // The bitwise or builds both nets even if the first fails, and is zero when both succeed.
  ASSERT_EQ(first.build() | second.build(), 0);
  const PST_QVRTNET nets[] = {first.net, second.net};
  const NetInferInf passes[] = {first.pass, second.pass};
  PMem_FailAfter(0);  // the first convolution's border
  // The error of the first net is returned although the second one runs to its end.
  EXPECT_EQ(qvSuperNetForward(nets, 2, passes), QVRT_ERR_CONV_MEMORY);
  EXPECT_EQ(log.count("iNetIdx"), 2);
  second.expectReferenceOutputs();
  // The planned failure is used up by now, so the same net must recover without being rebuilt.
  EXPECT_EQ(first.run(), 0);
  first.expectReferenceOutputs();
}

TEST_F(CpuNet, CreationIsAllOrNothing) {
  TestNet net(BranchingNet());
  // Proves the description valid beforehand, so that a null result below can be put down to a
  // failed allocation.
  ASSERT_EQ(net.build(), 0);
  const SuperNetInf creations[] = {net.creation, net.creation};
  ExpectAllocationFailuresReported([&]() -> Result {
    PST_QVRTNET* nets = qvSuperNetCreate(2, creations);
    // A null result leaves the caller nothing to release, so whatever was made for the first net
    // must already be gone if the second fails.
    if (!nets) return PERR_NO_MEMORY;
    const QvrtStatus status = qvSuperNetForward(nets, 1, &net.pass);
    qvSuperNetRelease(2, nets);
    return status;
  });
}

// A damaged value may still describe a valid net. What counts is that the sanitizers see nothing and nothing leaks.
TEST_F(CpuNet, DamagedDescriptionsAreHarmless) {
  // Counted before the first net exists and compared after the last one is destroyed, so a block
  // leaked by any refused or damaged build shows up.
  const int64_t blocks = PMem_CountLiveBlocks();
  for (const Graph& graph : {SmallNet(), ElementwiseNet(QVRT_FRAMEWORK_CEIL), ResamplingNet(QVRT_FRAMEWORK_CEIL),
                             ReshapingNet(), DetectionNet()}) {
    TestNet net(graph);
    const Floats intact = net.model.proto;
    for (size_t i = 0; i < intact.size(); ++i) {
      // Keeps the first i values, from none to all but the last, and each such prefix must be
      // refused.
      net.model.proto = Floats(intact.begin(), intact.begin() + i);
      ASSERT_EQ(net.build(), QVRT_ERR_MODEL) << "cut at " << i;
      // Besides zero and a negative, these are the two neighbours of the true value, which may
      // look plausible, and two values outside the 32-bit integer range.
      for (const float damage : {0.0f, -1.0f, intact[i] - 1, intact[i] + 1, 3e9f, -3e9f}) {
        // Restores the full length after the cut and undoes the previous damage, so that one value
        // is wrong at a time.
        net.model.proto = intact;
        net.model.proto[i] = damage;
        net.buildAndRun();
      }
    }
  }
  EXPECT_EQ(PMem_CountLiveBlocks(), blocks);
}

}  // namespace
}  // namespace zeph::test
