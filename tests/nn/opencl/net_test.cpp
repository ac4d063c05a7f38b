/*
 * Drives the OpenCL back end through its entry points: nets are created, run and released, with
 * sound arguments and with damaged ones. Small graphs become models in TestNetCL, whose records,
 * weights or pass the tests change in place; a changed model counts from the next build(), a
 * changed pass from the next run(). Results are compared with the reference outputs, refusals with
 * their exact codes, and releases with the number of live memory blocks. Driver spies count,
 * observe or fail single OpenCL calls while they are in scope.
 */
#include <cstring>

#include "nn/opencl/driver_spy.h"
#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace model;
using OpenClNet = OpenClTest;

// Each factor becomes one layer on a tensor of 2 * 2 * 3 = 12 values. Without factors the output
// is the input itself.
Graph Scalings(std::initializer_list<float> factors) {
  Graph graph;
  TensorId tensor = graph.input("in", {2, 2, 3});
  for (const float factor : factors) tensor = graph.add(DropOut{factor}, tensor);
  graph.output("out", tensor);
  return graph;
}

/// Has every form of record and of weight block.
Graph AssortedLayers() {
  Graph g;
  const TensorId in = g.input("in", {4, 4, 6});
  const Floats four = {1, 2, 3, 4};
  TensorId t = g.add(Relu{four},
                     AddRandomFilter(g, Conv{.outChannels = 4, .kernel = 3, .groups = 2, .pad = Padding::All(1)}, in));
  // The deconvolution turns 4 rows into 2 * (4 - 1) + 3 - 1 = 8 and 6 columns into 12. The pooling
  // has to halve both again, since the sum below also takes `in`.
  t = g.add(Pooling{}, AddRandomFilter(g, Deconv{.outChannels = 4, .kernel = 3, .stride = 2, .crop = {1, 0, 1, 0}}, t));
  t = g.add(GroupNorm{2, 1e-5f, four}, g.add(Scale{four}, g.add(BatchNorm{four, four}, g.add(Sum{{1, 2}}, {t, in}))));
  t = g.add(Concat{}, g.slice({0, {1, 1, 2}}, g.add(MaxOfLines{{1, 2}, {3, 4}}, t)));
  t = g.add(Transpose{Transpose::kFourAxes}, g.add(ChannelTranspose{2}, g.add(ChannelConcat{}, {t, in})));
  t = g.add(Unpooling{}, {t, g.add(UpSample{}, t)});
  const TensorId priors = g.add(PriorBox{.minSizes = {2}}, {g.add(GlobalPooling{}, t), in});
  // 96 is 4 * 4 * 6, every value of `in`. These 4 offsets and the 2 scores after them are what a
  // single prior box needs for two classes.
  const TensorId offsets = g.add(FullyConnected{4, Floats(4 * 96), four}, in);
  const TensorId scores = g.add(Softmax{}, g.add(FullyConnected{2, Floats(8)}, offsets));
  g.output("out", g.add(DetectionOutput{}, {offsets, scores, priors}));
  return g;
}

TEST_F(OpenClNet, ArraysOfNetsStopAtTheFirstFailure) {
  TestNetCL first(Scalings({2})), second(Scalings({3}));
  ASSERT_EQ(first.build() | second.build(), 0);
  SuperNetInfCL records[] = {first.creation, second.creation};
  NetInferInfCL passes[] = {first.pass, second.pass};
  // The array gets nets of its own from the same records, apart from those that build() left in
  // `first` and `second`.
  QvrtClNet** nets = qvSuperNetCLCreate(2, records);
  ASSERT_NE(nets, nullptr);
  passes[0].iInpImgNum = 7;
  EXPECT_EQ(qvSuperNetCLForward(nets, 2, passes), QVRT_CL_ERR_INPUT_NAME);
  // Still the 12 zeros it began with: the second net is not run once the first has failed.
  EXPECT_EQ(second.outputs[0], Floats(12));
  passes[0] = first.pass;
  EXPECT_EQ(qvSuperNetCLForward(nets, 2, passes), 0);
  first.expectReferenceOutputs();
  second.expectReferenceOutputs();
  EXPECT_EQ(qvSuperNetCLForward(nets, 2, nullptr), -1);
  qvSuperNetCLRelease(2, nets);

  // Counted while the nets in `first` and `second` are alive. An equal count later means that the
  // net made from the good first record was released when the second record failed.
  const int64_t blocks = PMem_CountLiveBlocks();
  records[1].iInpImgNum = 7;
  EXPECT_EQ(qvSuperNetCLCreate(2, records), nullptr);
  EXPECT_EQ(qvSuperNetCLCreate(1, nullptr), nullptr);
  EXPECT_EQ(PMem_CountLiveBlocks(), blocks);
}

TEST_F(OpenClNet, OutputsKeepTheCallersPitchesAndBytesSaturate) {
  TestNetCL net(Scalings({}));
  const Floats values = {-5, 0.9f, 254.9f, 256, 1e20f, 7, 1, 2, 3, 4, 5, 6};
  std::copy(values.begin(), values.end(), net.inputs[0].begin());
  Floats floats(17, 9);
  // Value x of row y in channel c goes to c * 10 + y * 4 + x. The last one lands on 10 + 4 + 2 =
  // 16, so 17 floats are enough, and the nines in the gaps must survive.
  net.pass.astOutImg[0] = {84, "out", 2, 2, 3, 4, 10, floats.data()};
  ASSERT_EQ(net.buildAndRun(), 0);
  EXPECT_EQ(floats, (Floats{-5, 0.9f, 254.9f, 9, 256, 1e20f, 7, 9, 9, 9, 1, 2, 3, 9, 4, 5, 6}));

  // Seven bytes are two rows of one channel, 4 + 3. Fractions are cut off, so 254.9 gives 254, and
  // values outside 0 to 255 stop at the nearer end.
  std::vector<uint8_t> bytes(7, 9);
  net.pass.astOutImg[0] = {QVRT_NET_DATA_U8, "out", 2, 2, 3, 4, 8, bytes.data()};
  ASSERT_EQ(net.run(), 0);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 254, 9, 255, 255, 7}));
}

TEST_F(OpenClNet, RefusesOutputsThatDoNotFit) {
  // The net's output has 2 channels of 2 rows of 3. A pitch of 2 is shorter than a row, and a
  // plane of 5 is shorter than the 2 * 3 = 6 values of a channel.
  const std::pair<void (*)(NetInferInfCL&), QvrtStatus> cases[] = {
      {[](auto& pass) { pass.iOutImgNum = 0; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.iOutImgNum = 7; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.astOutImg[0].szName[0] = 'x'; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.astOutImg[0].uiDataType = 5; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.astOutImg[0].pvdImgData = nullptr; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.astOutImg[0].iImgPitch = 2; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.astOutImg[0].iImgPlane = 5; }, QVRT_CL_ERR_FORWARD},
      {[](auto& pass) { pass.astOutImg[0].iImgChnl = 3; }, QVRT_CL_ERR_OUTPUT_SHAPE},
  };
  TestNetCL net(Scalings({2}));
  ASSERT_EQ(net.build(), 0);
  for (const auto& entry : cases) {
    // A fresh copy for each case, so that the damage of one does not carry over to the next.
    NetInferInfCL pass = net.pass;
    entry.first(pass);
    EXPECT_EQ(qvSuperNetCLForward(&net.net, 1, &pass), entry.second) << "case " << &entry - cases;
  }

  Graph readAgain = Scalings({2, 3});
  // Tensor 1 is the result of the first scaling, which the second one reads.
  readAgain.output("between", 1);
  EXPECT_EQ(TestNetCL(readAgain).buildAndRun(), QVRT_CL_ERR_FORWARD);
}

TEST_F(OpenClNet, EveryPassTakesTheModelsLocalSizesInOrderAndReusesItsKernels) {
  TestNetCL net(Scalings({2, 3, 4}));
  // Three layers meet a list of two. The first takes its width of 3, the 0 of the second leaves
  // the choice to the driver, and the third, past the end of the list, gets a width of 8.
  net.model = WriteOpenClModel(net.graph, {{3, 1, 1}, {0, 1, 1}});
  ASSERT_EQ(net.build(), 0);
  // Installed after the build, so the count covers the passes alone: three kernels for six
  // launches.
  const DriverSpy<&OclEntryPoints::clCreateKernel> kernels;
  DriverSpy<&OclEntryPoints::clEnqueueNDRangeKernel> launches;
  std::vector<size_t> widths;
  // A null pointer, with which OpenCL picks the local size itself, is recorded as 0.
  launches.observe = [&](auto, auto, auto, auto, auto, const size_t* local, auto...) {
    widths.push_back(local ? local[0] : 0);
  };
  ASSERT_EQ(net.run() | net.run(), 0);
  net.expectReferenceOutputs();
  EXPECT_EQ(widths, (std::vector<size_t>{3, 0, 8, 3, 0, 8}));
  EXPECT_EQ(kernels.calls, 3);

  // Room for one kernel fewer than the three layers need.
  net.net->stCtx.iKernelCap = 2;
  EXPECT_EQ(net.run(), QVRT_CL_ERR_FORWARD);

  net.model.proto.push_back(1);  // no longer a list
  ASSERT_EQ(net.build(), 0);
  // A list that cannot be read is dropped, and the build succeeds without it.
  EXPECT_TRUE(net.net->stCtx.pfLocalSize.empty());
}

TEST_F(OpenClNet, DetectionsComeBackThroughTheirImage) {
  Graph graph;
  const TensorId offsets = graph.input("offsets", Shape::Vector(4 * 9)),
                 scores = graph.input("scores", Shape::Matrix(9, 3));
  const TensorId priors = graph.input("priors", Shape::Matrix(2, 4 * 9));
  const DetectionOutput detection = {.classes = 3, .keepTopK = 3, .confidenceThreshold = 0.1f};
  // The scaling behind the detections makes a kernel read them, so they must have reached an
  // image.
  graph.output("out", graph.add(DropOut{2}, graph.add(detection, {offsets, scores, priors})));
  TestNetCL net(graph);
  // Prior k becomes the unit box from (k, k) to (k + 1, k + 1): i = 12 to 15 gives 3, 3, 4, 4. The
  // second row of the priors keeps the values it had.
  for (int i = 0; i < 4 * 9; ++i) net.inputs[2][i] = static_cast<float>(i / 4 + i % 4 / 2);
  ASSERT_EQ(net.buildAndRun(), 0);
  net.expectReferenceOutputs(1e-4);
  net.record(QVRT_LAYER_DETECTION_OUTPUT)[3] = 4;  // more records than rows
  EXPECT_EQ(net.buildAndRun(), QVRT_ERR_DETECTION);
}

TEST_F(OpenClNet, MalformedRecordsHaveTheirCodes) {
  const struct {
    QvrtLayerType type;
    // Counted from the record's first field, so -1 overwrites the layer type in front of it.
    int position;
    float value;
    QvrtStatus status;
  } cases[] = {
      {QVRT_LAYER_BN, -1, QVRT_LAYER_NORMALIZE, QVRT_CL_ERR_UNSUPPORTED_LAYER},
      {QVRT_LAYER_BN, 0, 0x88FFF, QVRT_CL_ERR_NO_PRODUCER},
      {QVRT_LAYER_BN, 9, 5, QVRT_CL_ERR_MODEL},
      {QVRT_LAYER_CONV, 2, 0, QVRT_CL_ERR_MODEL},    // stride
      {QVRT_LAYER_CONV, 8, 2, QVRT_CL_ERR_MODEL},    // a pad that changes the size
      {QVRT_LAYER_CONV, 7, 0, QVRT_CL_ERR_WEIGHTS},  // groups
      {QVRT_LAYER_DECONV, 8, 2, QVRT_CL_ERR_MODEL},  // a crop that leaves too little
      {QVRT_LAYER_POOLING, 0, 3, QVRT_CL_ERR_MODEL},
      {QVRT_LAYER_RELU, 0, 5, QVRT_CL_ERR_WEIGHTS},
      {QVRT_LAYER_SLICE, 8, 2, QVRT_CL_ERR_MODEL},
      {QVRT_LAYER_FC, 10, 5, QVRT_CL_ERR_WEIGHTS},
      {QVRT_LAYER_TRANSPOSE4, 5, 3, QVRT_CL_ERR_MODEL},
  };
  const Graph graph = AssortedLayers();
  for (const auto& damage : cases) {
    TestNetCL net(graph);
    net.record(damage.type)[damage.position] = damage.value;
    EXPECT_EQ(net.build(), damage.status) << "case " << &damage - cases;
  }
  TestNetCL halfPrecision(graph);
  // Overwrites the precision mark that the weights begin with; the layer records stay as they
  // were.
  std::memcpy(halfPrecision.model.param.data(), &kQvrtPrecisionHalf, sizeof kQvrtPrecisionHalf);
  EXPECT_EQ(halfPrecision.build(), QVRT_CL_ERR_WEIGHTS);
}

TEST_F(OpenClNet, RefusesAConnectedLayerWhoseBiasesAreForAnotherForm) {
  Graph graph;
  // One weight and one bias serve all 40 columns, since this form is applied to each pixel by
  // itself.
  graph.output("out", graph.add(FullyConnected{1, {1}, {1}, FullyConnected::kPerPixel}, graph.input("in", {1, 1, 40})));
  TestNetCL sound(graph), damaged(graph);
  EXPECT_EQ(sound.build(), 0u);
  damaged.record(QVRT_LAYER_INPIMG)[1] = 1;  // from a vector, the kernel would read a bias for each column
  EXPECT_EQ(damaged.build(), QVRT_CL_ERR_MODEL);
}

TEST_F(OpenClNet, TruncatedModelsFailWithACode) {
  TestNetCL net(AssortedLayers());
  ASSERT_EQ(net.build(), 0);
  const Model whole = net.model;
  // Takes every proper prefix, from the empty one to the one that lacks just the last value.
  for (auto end = whole.proto.begin(); end != whole.proto.end(); ++end) {
    net.model.proto = Floats(whole.proto.begin(), end);
    ASSERT_EQ(net.build(), QVRT_CL_ERR_MODEL) << net.model.proto.size();
  }
  net.model.proto = whole.proto;
  // Cuts the weights to 0, 11, 22 and so on, always below the full size, with the records whole
  // again.
  for (size_t size = 0; size < whole.param.size(); size += 11) {
    net.model.param = std::vector(whole.param.begin(), whole.param.begin() + size);
    ASSERT_EQ(net.build(), QVRT_CL_ERR_WEIGHTS) << size;
  }
}

/// The sanitizers judge. The damaged nets are not run, since each might compile further kernels.
TEST_F(OpenClNet, DamagedDescriptionsAreSurvivedWithoutLeaks) {
  TestNetCL net(AssortedLayers());
  // Taken before the first build, when `net` does not hold a net yet.
  const int64_t blocks = PMem_CountLiveBlocks();
  for (float& value : net.model.proto) {
    const float original = value;
    // 3e9 does not fit into a 32-bit int, so such a value has to be checked before it is
    // converted.
    for (const float damaged : {0.0f, -1.0f, original + 1, 300.0f, 3e9f}) {
      value = damaged;
      const QvrtStatus status = net.build();
      // A failed build must leave no net behind, and a successful one must hand it over.
      ASSERT_EQ(status == 0, net.net != nullptr);
    }
    value = original;
  }
  // The last damage may have been accepted, and a net still held would be counted below.
  qvReleaseNetCL(net.net);
  EXPECT_EQ(PMem_CountLiveBlocks(), blocks);
}

TEST_F(OpenClNet, FailedAllocationsAreReported) {
  const LogCapture quiet;
  const Graph graph = AssortedLayers();
  // The net is made inside the call, so that each attempt starts afresh.
  ExpectAllocationFailuresReported([&] { return TestNetCL(graph).build(); });
  ExpectAllocationFailuresReported([] { return TestNetCL(Scalings({})).buildAndRun(); });

  DriverSpy<&OclEntryPoints::clCreateImage> images;
  ASSERT_EQ(TestNetCL(graph).build(), 0);
  for (int failing = 0, total = images.calls; failing < total; ++failing) {
    // The spy numbers calls from zero and keeps counting from build to build. If one build makes 5
    // images, `failing` = 2 after 5 calls means call 7, the third image of the next build.
    images.failingCall = images.calls + failing;
    EXPECT_NE(TestNetCL(graph).build(), 0);
  }
}

}  // namespace
}  // namespace zeph::test
