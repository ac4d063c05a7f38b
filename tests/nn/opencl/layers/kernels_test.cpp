// Every program of the table against the reference evaluator. A program costs a fraction of a second to build, so each
// gets one small net whose sides fit no tile, and the nets are grouped in a few tests.
#include <map>
#include <set>
#include <sstream>

#include "nn/opencl/layers/small_graphs.h"
#include "nn/opencl/program_table.h"
#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace small_graphs;

// One net and the kernels it is meant to reach, as words separated by blanks. Two tests read the
// same string: a program that no case names fails the table test, and a named one that was not
// launched fails the comparison test.
struct Case {
  std::string kernels;  ///< that it must launch, without "qv" and "Kernel"
  Graph graph;
  double tolerance = 1e-5;
};

using Cases = std::vector<Case>;

// Ten times the default, for kernels that use functions such as exponentials, powers and roots,
// whose last digits may differ between a device and the reference.
constexpr double kTranscendental = 1e-4;

/// "3x1", "5x5S2", "3x3D4": a window as the kernels' names spell it.
struct Window {
  explicit Window(const std::string& name) {
    char kind = 0;
    int step = 1;
    // The height comes first. For "1x3" the scan stops after two numbers, so the step stays 1 and
    // is stored as the stride; "3x3D4" sets the dilation to 4 and leaves the stride at 1.
    std::sscanf(name.c_str(), "%dx%d%c%d", &kernel.y, &kernel.x, &kind, &step);
    (kind == 'D' ? dilation : stride) = step;
  }

  /// An input that gives so many rows and columns without padding.
  Shape input(int channels, int rows, int columns) const {
    // This turns the usual output size formula round. For "5x5S2", 19 rows and 11 columns need 18
    // * 2 + 4 + 1 = 41 rows and 10 * 2 + 4 + 1 = 25 columns.
    return {channels, (rows - 1) * stride + (kernel.y - 1) * dilation + 1,
            (columns - 1) * stride + (kernel.x - 1) * dilation + 1};
  }

  Extent kernel;
  int stride = 1, dilation = 1;
};

// Splits at white space, so repeated blanks do not matter and an empty text gives no words. The
// empty braces stand for the end-of-stream iterator.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  return {std::istream_iterator<std::string>(stream), {}};
}

/// 19 rows are more than one run of the most widely interleaved tiles.
Cases Convolutions(const std::string& family, const std::string& windows, int inputs, int outputs, int groups) {
  Cases cases;
  for (const std::string& name : Words(windows)) {
    const Window window(name);
    const Conv conv = {outputs, window.kernel, window.stride, window.dilation, groups};
    // The same word gives the window and the expected kernel, so the two cannot drift apart. The
    // prefix test also holds for "ConvReluDw", which therefore gets its Relu too.
    cases.push_back({family + name, Filtered(window.input(inputs, 19, 11), conv, family.starts_with("ConvRelu"))});
  }
  return cases;
}

// The input stays at 3 x 5 whatever the window, and the output grows instead: "16x16S8" gives 2 *
// 8 + 16 = 32 rows and 4 * 8 + 16 = 48 columns. Dilation is fixed at 1, so a "D" in a name would
// have no effect here.
Cases Deconvolutions(const std::string& family, const std::string& windows, int inputs, int outputs, int groups) {
  Cases cases;
  for (const std::string& name : Words(windows)) {
    const Window window(name);
    const Deconv deconv = {outputs, window.kernel, window.stride, 1, groups};
    cases.push_back({family + name, Filtered({inputs, 3, 5}, deconv, family == "DeconvRelu")});
  }
  return cases;
}

Cases Join(std::initializer_list<Cases> lists) {
  Cases all;
  // The elements of an initializer list are const, so the cases are copied and not moved.
  for (const Cases& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Two groups take 10 channels to 14, that is 5 to 7 each, and none of these is a multiple of four.
// The last two cases differ in their outputs: 12 must reach the C6 program, while 5, which six
// does not divide, must reach the ordinary one.
Cases SquareConvolution() {
  return Join(
      {Convolutions("Conv", "1x1S1 1x1S2 2x2S1 2x2S2 3x3S1 3x3S2 4x4S1 4x4S2 5x5S1 5x5S2 7x7S1 7x7S2", 10, 14, 2),
       Convolutions("ConvRelu", "1x1S1 1x1S2 3x3S1 3x3S2 5x5S2 7x7S1 7x7S2", 10, 14, 2),
       {{"ConvRelu1x1S1C6", Chain({kImage}, {Weighted(Conv{12}, 3), Relu6{}})},
        {"ConvRelu1x1S1", Chain({kImage}, {DropOut{20}, Weighted(Conv{5}, 3), Relu6{}})}}});
}

// The names without a letter run at stride 1. A wide dilation makes the input large: "3x3D16"
// needs 18 + 32 + 1 = 51 rows for its 19 rows of output.
Cases LongAndDilatedConvolution() {
  return Join({Convolutions("Conv", "1x3 3x1 1x5 5x1 1x7 7x1 3x3D2 3x3D4 3x3D8 3x3D16", 3, 5, 1),
               Convolutions("ConvRelu", "1x3 3x1 3x3D2 3x3D4 3x3D8", 3, 5, 1)});
}

// The plain family makes three outputs from each input channel, and the Relu family one. The 5x5S1
// window is added to the plain family only.
Cases DepthwiseConvolution() {
  const std::string fused = "1x1S1 1x1S2 1x3 3x1 3x3S1 3x3S2 5x5S2 7x7S1 7x7S2 3x3D2 3x3D4";
  // The 210 weights are one for each value of the 6 x 5 x 7 input, and the 6 biases one for each
  // channel. Both output forms must reach the same program.
  const auto whole = [](bool vector) { return Layer({6, 5, 7}, WholeInputConv{vector, Values(210), Values(6)}); };
  return Join({Convolutions("ConvDw", fused + " 5x5S1", 3, 9, 3),
               Convolutions("ConvReluDw", fused, 5, 5, 5),
               {{"ConvDwGlobal", whole(false)}, {"ConvDwGlobal", whole(true)}}});
}

// An even zero border can be handled by the convolution program itself, while an edge or another
// constant needs a padding program in front, as does a zero border before a fused Relu. The last
// case has two outputs for each input and a Relu, and must fall back on the general grouped
// convolution, as must the 2 x 2 window.
Cases PaddedConvolution() {
  const auto depthwise = [](int kernel, int stride, const Padding& pad) {
    return Filtered({3, 10, 14}, Conv{6, kernel, stride, 1, 3, pad});
  };
  return {
      {"ConvDw3x3S1Pad", depthwise(3, 1, Padding::All(1))},
      {"ConvDw3x3S2Pad", depthwise(3, 2, {0, 1, 0, 1})},
      {"ConvDw5x5S1Pad", depthwise(5, 1, Padding::All(2))},
      {"ConvDw5x5S2Pad", depthwise(5, 2, {1, 2, 1, 2})},
      {"PadConst ConvDw3x3S1", depthwise(3, 1, {1, 1, 1, 1, false, 0.5f})},
      {"PadEdge ConvDw3x3S1", depthwise(3, 1, {1, 1, 1, 1, true})},
      {"PadEdge", depthwise(3, 1, {2, 0, 6, 5, true})},
      {"PadConst", depthwise(3, 1, {0, 3, 7, 2, false, -2})},
      {"Conv2x2S1", depthwise(2, 1, {})},
      {"PadConst ConvReluDw3x3S1", Filtered(kImage, Conv{3, 3, 1, 1, 3, Padding::All(1)}, true)},
      {"ConvRelu3x3S1", Filtered(kImage, Conv{6, 3, 1, 1, 3}, true)},
  };
}

// A window of stride 1 can run as a convolution, hence the two cases that expect "Conv3x3S1". The
// 18 x 18 window stands apart from the list because its input is a single pixel, which already
// gives an 18 x 18 output.
Cases Deconvolution() {
  return Join({Deconvolutions("Deconv", "2x2S2 3x3S2 3x3S3 4x4S1 4x4S2 4x4S4 8x8S4 8x8S8 16x16S8", 4, 6, 2),
               Deconvolutions("DeconvRelu", "2x2S2 3x3S2", 3, 5, 1),
               {{"Deconv18x18S18", Filtered({3, 1, 1}, Deconv{2, 18, 18})},
                {"Deconv3x3S2 Crop", Filtered(kImage, Deconv{2, 3, 2, 1, 1, {1, 0, 3, 1}})},
                {"DeconvRelu3x3S2 Crop", Filtered(kImage, Deconv{2, 3, 2, 1, 1, {0, 1, 0, 1}}, true)},
                {"Conv3x3S1", Filtered(kImage, Deconv{2, 3})},
                {"Conv3x3S1", Filtered(kImage, Deconv{2, 3, 1, 1, 1, {1, 3, 3, 0}})}}});
}

// The pair family has 6 channels in and 3 out in 3 groups, so two inputs feed each output. In the
// last case the Relu is not fused but must run as a program of its own after the cropped
// deconvolution.
Cases DepthwiseDeconvolution() {
  return Join({Deconvolutions("DeconvDw", "2x2S2 4x4S1 4x4S2 4x4S4 8x8S4 8x8S8 16x16S8", 3, 3, 3),
               Deconvolutions("DeconvPair", "4x4S2", 6, 3, 3),
               {{"DeconvDw3x3S2 Crop ReluImage", Filtered(kImage, Deconv{3, 3, 2, 1, 3, Padding::All(1)}, true)}}});
}

// Images and vectors have separate programs for the same operation, so many layers appear once
// with each shape. A softmax axis counts within the tensor's own dimensions: axis 0 is the height
// of a matrix but the channels of an image.
Cases ValueByValue() {
  return {
      {"BNImage", Layer(kImage, BatchNorm{Values(3), Values(3, 1, 2)})},
      {"BNVector", Layer(kVector, BatchNorm{Values(11), Values(11, 1, 2)})},
      {"ScaleImage", Layer(kImage, Scale{Values(3), Values(3, 1, 2)})},
      {"ScaleVector", Layer(kVector, Scale{Values(11)})},
      {"ReluImage", Layer(kImage, Relu{Values(3)})},
      {"ReluVector", Layer(kVector, Relu{Values(11)})},
      {"DropOut ReluImage", Chain({kImage}, {DropOut{10}, Relu6{}})},
      {"SigmoidImage", Chain({kImage}, {DropOut{200}, Sigmoid{}}), kTranscendental},
      {"SigmoidVector", Layer(kVector, Sigmoid{}), kTranscendental},
      {"ChannelOp", Layer(kImage, ChannelOp{})},
      {"SoftmaxVector", Chain({kVector}, {DropOut{200}, Softmax{0}}), kTranscendental},
      {"Softmax2DHeight", Layer(kMatrix, Softmax{0}), kTranscendental},
      {"Softmax2DWidth", Layer(kMatrix, Softmax{1}), kTranscendental},
      {"SoftmaxChannel", Chain({kImage}, {DropOut{200}, Softmax{0}}), kTranscendental},
      {"SoftmaxHeight", Layer(kImage, Softmax{1}), kTranscendental},
      {"SoftmaxWidth", Layer(kImage, Softmax{2}), kTranscendental},
  };
}

// Sums and maxima take four operands, differences and products two. The products choose their
// program by shape: one value for each channel works in either operand order, and 9 channels
// against 3 reach the group program.
Cases Eltwise() {
  const std::vector<Shape> two(2, kImage), four(4, kImage);
  return {
      {"EltAdd", Chain(four, {Sum{}})},
      {"EltAddVector", Chain({kVector, kVector}, {Sum{}})},
      {"EltWeightedAdd", Chain(four, {Sum{{2, -3, 4, 5}}})},
      {"EltSub", Chain(two, {Difference{}})},
      {"EltMax", Chain(four, {Maximum{}})},
      {"EltMul", Chain(two, {Product{}})},
      {"EltMulChannel", Chain({kImage, {3, 1, 1}}, {Product{}})},
      {"EltMulChannel", Chain({{3, 1, 1}, kImage}, {Product{}})},
      {"EltMulGroup", Chain({kImage, {9, 5, 7}}, {Product{}})},
      {"EltClip", Layer(kImage, Clip{-0.25f, 0.5f})},
      {"EltWeight", Layer(kImage, MaxOfLines{{1, -2, 0.5f}, {0, -0.5f, 0.25f}})},
      {"EltAddReluSlope", Chain(two, {Sum{}, Relu{Values(3)}})},
      {"EltAddReluClamp", Chain(two, {Sum{}, Relu{}})},
  };
}

// A 2 x 2 window at stride 2 leaves one of 9 columns over, which is why the first case must pad.
// The unpooling target of 5 x 7 is reached from 3 x 4, where the doubled sides are too large, and
// from 2 x 3, where they are too small.
Cases Poolings() {
  Cases cases = {
      {"PadEdge", Layer({3, 8, 9}, Pooling{true, 2, 2})},
      {"PadConst", Layer({3, 8, 8}, Pooling{true, 3, 2, Padding::All(1)})},
      {"GlobalMaxPool", Chain({kImage}, {BatchNorm{{1, 1, 1}, {-2, 0, 2}}, GlobalPooling{false}})},
      {"GlobalAvePool", Layer(kImage, GlobalPooling{true})},
      {"GlobalMaxPoolVector", Layer({6, 5, 7}, GlobalPooling{false, true})},
      {"GlobalAvePoolVector", Layer({6, 5, 7}, GlobalPooling{true, true})},
      {"Unpool2x2", Chain({{3, 3, 4}, kImage}, {Unpooling{}})},
      {"Unpool2x2", Chain({{3, 2, 3}, kImage}, {Unpooling{}})},
  };
  for (const bool average : {false, true}) {
    for (const std::string& name :
         Words(average ? "2x2S2 3x3S1 3x3S2 4x4S1 5x4S4 7x7S1" : "2x2S1 2x2S2 3x3S1 3x3S2 5x5S1")) {
      const Window window(name);
      // Every window gives 5 rows and 7 columns. For "5x4S4" that takes an input of 4 * 4 + 4 + 1
      // = 21 rows and 6 * 4 + 3 + 1 = 28 columns.
      cases.push_back({(average ? "AvePool" : "MaxPool") + name,
                       Layer(window.input(3, 5, 7), Pooling{average, window.kernel, window.stride})});
    }
  }
  return cases;
}

Cases JoiningAndCutting() {
  Cases cases;
  // The order must follow the loops below: the one axis of the vector, the two of the matrix, then
  // the three of the image.
  const std::vector<std::string> names = Words("Vector 2DHeight 2DWidth Channel Height Width");
  for (const Shape& shape : {kVector, kMatrix, kImage}) {
    for (int axis = 0; axis < shape.dims; ++axis) {
      // Cut in four and join in another order, so that the parts start in every lane.
      Shape whole = shape;
      // The sum of the four parts, 5 + 1 + 6 + 3.
      whole.side(axis) = 15;
      Graph graph;
      const std::vector<TensorId> parts = graph.slice({axis, {5, 1, 6, 3}}, graph.input("in", whole));
      // The parts are cut at 0, 5, 6 and 12, which are lanes 0, 1, 2 and 0. Joined in this order
      // they start at 0, 6, 7 and 10, lanes 0, 2, 3 and 2.
      graph.output("out", graph.add(Concat{axis}, {parts[2], parts[1], parts[3], parts[0]}));
      // The number of cases so far serves as the index, so a case added before the loops would
      // shift all the names.
      const std::string& name = names[cases.size()];
      cases.push_back({"Slice" + name + " Concat" + name, graph});
    }
  }
  cases.push_back({"ChannelConcat", Chain({kImage, {1, 5, 7}, {4, 5, 7}}, {ChannelConcat{}})});
  return cases;
}

// Each reshape keeps the number of values: 6 * 5 * 7 = 2 * 21 * 5 = 210, and 3 * 5 * 7 = 7 * 3 * 5
// = 105. The last chain must bring its joining and channel transposition to the one combined
// program.
Cases MovingValues() {
  const Shape six = {6, 5, 7};
  return {
      {"Reshape", Layer(six, Reshape{{2, 21, 5}})},
      {"ReshapeToVector ReshapeFromVector", Chain({kImage}, {Reshape{{105}}, Reshape{{7, 3, 5}}})},
      {"FlattenToVector", Layer(kImage, Flatten{})},
      {"FlattenImage", Layer({5}, Flatten{true})},
      {"Permute", Layer(kImage, Permute{{1, 2, 0}})},
      {"Repack", Layer(kImage, Repack{9})},
      {"Transpose", Layer(kImage, Transpose{})},
      {"TransposeHW", Layer(kImage, Transpose{Transpose::kHeightWidth})},
      {"Transpose4", Layer(kImage, Transpose{Transpose::kFourAxes})},
      {"SpaceToDepth", Layer({3, 6, 10}, SpaceToDepth{})},
      {"DepthToSpace", Layer({12, 3, 5}, DepthToSpace{})},
      {"ShuffleChannel", Chain({{12, 5, 7}}, {ShuffleChannel{2}, ShuffleChannel{3}})},
      {"ChannelTranspose", Layer(six, ChannelTranspose{2})},
      {"ConcatTranspose",
       Chain({kImage, kImage}, {ChannelConcat{}, ChannelTranspose{2}, Reshape{six}, DropOut{2}, DropOut{3}})},
  };
}

// The whole ratios 2 and 4 have programs of their own, as in 10 x 14 to 5 x 7 and 12 x 20 to 3 x
// 5. Other ratios, and the aligned forms listed here, go to the general program.
Cases Resampling() {
  return {
      {"UpSample2x", Layer(kImage, UpSample{2, Values(3)})},
      {"UpSample2x", Layer({2, 3, 5}, UpSample{2, {0.5f}})},
      {"ResizeDown2", Layer({3, 10, 14}, ResizeBilinear{{5, 7}})},
      {"ResizeDown4", Layer({3, 12, 20}, ResizeBilinear{{3, 5}})},
      {"ResizeBilinear", Layer(kImage, ResizeBilinear{{9, 14}})},
      {"ResizeBilinear", Layer(kImage, ResizeBilinear{{11, 9}, true})},
      {"ResizeBilinear", Layer({3, 5, 11}, ResizeBilinear{{1, 7}, true})},
      {"ResizeAlignBuffer", Layer({3, 5, 15}, ResizeAlign{{7, 6}, true})},
      {"ResizeAlignImage", Layer({3, 13, 23}, ResizeAlign{{3, 5}})},
  };
}

Graph Connected(const Shape& input, FullyConnected::Form form = FullyConnected::kVector) {
  const int fanIn = form == FullyConnected::kPerPixel ? input.channels : input.count();
  // Weights shrink with the root of the number of inputs, so that long sums do not grow out of
  // proportion to the tolerance. For 96 x 7 x 7 = 4704 inputs the limit is about 0.015.
  const float limit = 1 / std::sqrt(static_cast<float>(fanIn));
  return Layer(input, FullyConnected{6, Values(6 * fanIn, -limit, limit), Values(6), form});
}

Cases ReductionsAndPriors() {
  return {
      {"FCVector", Connected(kVector)},
      {"FCImageToVector", Connected({96, 7, 7})},
      {"FC1x1ToVector", Connected(Shape::Matrix(1, 1))},
      {"FCReduce", Connected(kImage, FullyConnected::kChannels)},
      {"FCImage", Connected({5, 5, 7}, FullyConnected::kPerPixel)},
      {"LrnSquare LrnAcross", Layer({7, 5, 7}, Lrn{4, 2}), kTranscendental},
      {"LrnWithin3", Layer(kImage, Lrn{3, 2, 0.75f, true}), kTranscendental},
      {"LrnWithin5", Layer(kImage, Lrn{5, 2, 0.5f, true}), kTranscendental},
      {"LrnWithin7", Layer(kImage, Lrn{7, 2, 1, true}), kTranscendental},
      {"InstNormMean InstNormDiff InstNormDivisor InstNormApply",
       Chain({{3, 33, 35}}, {InstanceNorm{0.1f, Values(3), Values(3, 1, 2)}, InstanceNorm{}}), kTranscendental},
      {"GroupMean GroupCentre GroupDivisor GroupNormOut",
       Layer({10, 33, 35}, GroupNorm{5, 0.1f, Values(10), Values(10, 1, 2)}), kTranscendental},
      {"PriorBox", Chain({{2, 3, 5}, {1, 30, 40}}, {PriorBox{{8, 12}, {16, 20}, {2, 3}, true, true}})},
      {"PriorBox", Chain({{2, 3, 5}, {1, 30, 40}}, {PriorBox{{20}}})},
  };
}

// The map holds functions, so the graphs are made only when a test asks for them. The keys become
// test names and may contain only letters, digits and underscores.
const std::map<std::string, Cases (*)()> kFamilies = {
    {"SquareConvolution", SquareConvolution},
    {"LongAndDilatedConvolution", LongAndDilatedConvolution},
    {"DepthwiseConvolution", DepthwiseConvolution},
    {"PaddedConvolution", PaddedConvolution},
    {"Deconvolution", Deconvolution},
    {"DepthwiseDeconvolution", DepthwiseDeconvolution},
    {"ValueByValue", ValueByValue},
    {"Eltwise", Eltwise},
    {"Pooling", Poolings},
    {"JoiningAndCutting", JoiningAndCutting},
    {"MovingValues", MovingValues},
    {"Resampling", Resampling},
    {"ReductionsAndPriors", ReductionsAndPriors},
};

/// Programs are built by their first launch.
bool WasLaunched(const TestNetCL& net, const std::string& kernel) {
  // The whole name is compared, so "ConvRelu1x1S1" is not satisfied by the C6 variant. Programs
  // belong to the environment and not to the net, so one built by another net that is still alive
  // would count as well.
  return std::ranges::any_of(kQvrtClProgramTable, [&](const QvrtClProgram& program) {
    return program.name == "qv" + kernel + "Kernel" && net.net->stCtx.stEnv->astProgram[program.row][program.column];
  });
}

/// The input layer uploads whole texels from this buffer, so NaN takes the place of the zeros that end its rows.
void PoisonRowEnds(TestNetCL& net) {
  for (const QvrtClLayerUnit& unit : net.net->units) {
    // The cast gives null for other kinds of layer, which are passed over.
    if (const auto* input = unit.as<QvrtClInpImgLayer>()) std::ranges::fill(input->pitchedPlanes, std::nanf(""));
  }
}

class OpenClKernels : public OpenClTest,
                      public testing::WithParamInterface<std::pair<const std::string, Cases (*)()>> {};

TEST_P(OpenClKernels, MatchTheReference) {
  for (const Case& test : GetParam().second()) {
    SCOPED_TRACE(test.kernels);
    TestNetCL net(test.graph);
    const QvrtStatus status = net.buildAndRun();
    EXPECT_EQ(status, 0);
    // Without a net there is nothing to inspect below, but the remaining cases of the family still
    // run.
    if (status != 0) continue;
    for (const std::string& kernel : Words(test.kernels)) EXPECT_TRUE(WasLaunched(net, kernel)) << kernel;
    PoisonRowEnds(net);
    // Only this second run is compared with the reference. The NaN can be written once the first
    // run has passed, and a kernel that lets values from beyond a row's end into its result then
    // fails the comparison.
    EXPECT_EQ(net.run(), 0);
    net.expectReferenceOutputs(test.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, OpenClKernels, testing::ValuesIn(kFamilies),
                         [](const auto& test) { return test.param.first; });

// Makes every graph but builds no net, so it needs no driver.
TEST(OpenClProgramTable, EveryProgramHasACase) {
  // These need what no graph can say, and have tests of their own.
  std::set<std::string> covered = {"SubMean", "MulNorm", "SubMeanMulNorm", "PadBuffer"};
  for (const auto& [name, cases] : kFamilies) {
    for (const Case& test : cases()) {
      for (const std::string& kernel : Words(test.kernels)) covered.insert(kernel);
    }
  }
  for (const QvrtClProgram& program : kQvrtClProgramTable) {
    // Strips "qv" and "Kernel": in "qvConv3x3S1Kernel" the suffix starts at 11, so 9 characters
    // from position 2 give "Conv3x3S1".
    const std::string_view kernel = program.name.substr(2, program.name.rfind("Kernel") - 2);
    EXPECT_TRUE(covered.contains(std::string(kernel))) << program.name;
  }
}

}  // namespace
}  // namespace zeph::test
