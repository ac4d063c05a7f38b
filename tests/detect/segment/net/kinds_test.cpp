// The kinds of model that the library does not ship, on nets of one layer.
#include <opencv2/imgproc.hpp>

#include "detect/segment/net/net_steps.h"
#include "nn/opencl/test_net.h"
#include "support/images.h"

namespace zeph::test {
namespace {

using model::Conv;
using model::Floats;

// One input of a test net: its channel count and the layout in which it is declared.
struct NetInput {
  int channels;
  QvrtPixelLayout layout;
};
constexpr NetInput kColorBytes{3, QVRT_PIXEL_BGR}, kPlaneBytes{1, QVRT_PIXEL_GRAY};
constexpr NetInput kColorFloats{3, QVRT_PIXEL_R_G_B}, kPlaneFloats{1, QVRT_PIXEL_R_G_B};
constexpr NetInput kFourFloats{4, QVRT_PIXEL_R_G_B};

/// Output "out" mixes the channels of the inputs "0", "1" and so on, counted from `firstName`; "means" is its mean.
SegNetHandle MixingNet(Size size, const std::vector<NetInput>& inputs, const Conv& mix, int firstName = 0,
                       bool withMeans = false) {
  model::Graph graph;
  SuperNetInfCL info;
  std::vector<model::TensorId> tensors;
  for (const NetInput& input : inputs) {
    // Names must stay single digits, because only the first character is copied into the input's
    // description.
    const std::string name = std::to_string(firstName + info.iInpImgNum);
    tensors.push_back(graph.input(name, {input.channels, size.height, size.width}));
    info.astMeanNorm[info.iInpImgNum++] = {.szName = {name[0]}, .uiPixelFmt = input.layout};
  }
  // Inputs are joined in the order given, so the columns of the mixing weights follow that order
  // too.
  const model::TensorId all = tensors.size() > 1 ? graph.add(model::Concat{}, tensors) : tensors[0];
  graph.output("out", graph.add(mix, all));
  if (withMeans) graph.output("means", graph.add(model::GlobalPooling{}, graph.add(mix, all)));
  const model::Model encoded = WriteOpenClModel(graph);
  info.proto = encoded.proto;
  info.param = encoded.param;
  return SegNet_CreateHandle(info);
}

class SegKinds : public OpenClTest {
 protected:
  static Owned<SegNetCtx> Create(int32_t modelId) {
    // This loader sets names and no net; a test installs its own net afterwards. Names a net does
    // not have do no harm here.
    static constexpr SegModelLoader kNamesOnly{[](SegNetCtx& net) -> Result {
      net.inputNames = {SegNet_Name("0"), SegNet_Name("1"), SegNet_Name("2")};
      net.outputNames = {SegNet_Name("out"), SegNet_Name("means")};
      return POK;
    }};
    Owned<SegNetCtx> net;
    // EXPECT and not ASSERT, which needs a function returning void.
    EXPECT_EQ(SegNet_Create(nullptr, modelId, &kNamesOnly, net), POK);
    return net;
  }

  static Result Process(SegNetCtx& net, const cv::Mat3b& picture, cv::Mat1b& mask) {
    // The 7 is a marker: a mask still full of 7 after a refused call proves that nothing was
    // written.
    mask = cv::Mat1b(picture.size(), 7);
    return SegNet_Process(&net, picture.data, 3 * picture.total(), mask.data, mask.total());
  }

  /// The first net's foreground is where blue is bright, undecided at 128. The second answers with green.
  static Owned<SegNetCtx> CreateTwoStage() {
    Owned<SegNetCtx> net = Create(18);
    // Small sizes keep the arithmetic simple: a picture of 1000 pixels has 20 per pixel of the
    // first stage, one of 200 has 4.
    net->stage1Size = {50, 50};
    net->stage2Size = {62, 62};
    net->outputNames[1] = SegNet_Name("out");
    // The background scores a constant 10 and the foreground 20 * blue. At 128 that is 20 * 0.502
    // = 10.04, almost a tie and so a share near 0.5; at 0 or 255 the gap is 10 and the answer is
    // certain.
    net->net =
        MixingNet(net->stage1Size, {kColorFloats}, {.outChannels = 2, .weights = {0, 0, 0, 20, 0, 0}, .bias = {10, 0}});
    // The inputs are named "1" and "2", after the first net's "0". The single weight picks the
    // second colour channel, green, and ignores the plane passed with the picture.
    net->secondNet = MixingNet(net->stage2Size, {kColorFloats, kPlaneFloats}, {.weights = {0, 1, 0, 0}}, 1);
    return net;
  }
};

TEST_F(SegKinds, EachIsFedItsOwnInputs) {
  // The picture is (10, 20, 30), mask A 3, mask B 51 and the auxiliary plane 6; the host's mean and norm are 2 and 4.
  const struct {
    SegModelKind kind;
    int32_t modelId;
    std::vector<NetInput> inputs;
    Floats channels;
    // What mask A holds after the run: 3 where the step leaves it alone, another value where the
    // step writes it back.
    int maskA;
  } cases[] = {
      {SEG_KIND_BYTES, 32, {kColorBytes}, {10, 20, 30}, 3},
      {SEG_KIND_BYTES_B, 10, {kColorBytes, kPlaneBytes}, {10, 20, 30, 51}, 3},
      {SEG_KIND_BYTES_B_AUX, 19, {kColorBytes, kPlaneBytes, kPlaneBytes}, {10, 20, 30, 51, 6}, 3},
      {SEG_KIND_BYTES_B_AUX, 21, {kColorBytes, kPlaneBytes, kPlaneBytes}, {10, 20, 30, 6, 51}, 3},
      {SEG_KIND_BYTES_A, 3, {kColorBytes, kPlaneBytes}, {10, 20, 30, 3}, 0},
      {SEG_KIND_BYTES_A_B, 2, {kColorBytes, kPlaneBytes, kPlaneBytes}, {10, 20, 30, 3, 51}, 0},
      {SEG_KIND_BYTES_A_AUX, 7, {kColorBytes, kPlaneBytes, kPlaneBytes}, {10, 20, 30, 3, 6}, 0},
      {SEG_KIND_FLOATS, 42, {kColorFloats}, {2, 4.5, 7}, 3},
      {SEG_KIND_FOURTH_PLANE_AUX, 955, {kFourFloats}, {2, 4.5, 7, 1}, 3},
      {SEG_KIND_FOURTH_PLANE_B, 47, {kFourFloats}, {2, 4.5, 7, 12.25}, 3},
      {SEG_KIND_FLOATS_A, 25, {kColorFloats, kPlaneFloats}, {2, 4.5, 7, 3}, 1},
      {SEG_KIND_FLOATS_A_CLASSIFIED, 48, {kColorFloats, kPlaneFloats}, {2, 4.5, 7, 3}, 1},
      {SEG_KIND_FLOATS_A_B, 32, {kColorFloats, kPlaneFloats, kPlaneFloats}, {-0.92157, -0.84314, -0.76471, 3, 0.2}, 1},
  };
  constexpr Size kSize{6, 4};
  const cv::Mat3b picture(kSize.height, kSize.width, {10, 20, 30});
  for (const auto& [kind, modelId, inputs, channels, maskA] : cases) {
    SCOPED_TRACE(kind);
    // The last kind is run directly, without the lookup: its id, 32, already stands in the first
    // case for another kind.
    EXPECT_TRUE(kind == SEG_KIND_FLOATS_A_B || SegNet_GetModelKind(modelId) == kind);
    Conv mix{.outChannels = 2, .weights = Floats(2 * channels.size())};
    float expected = 0;
    // The weights 1, 2, 3 and so on make the order of the channels matter. Ids 19 and 21 differ
    // only in their last two planes: 140 + 4 * 51 + 5 * 6 = 374 against 140 + 4 * 6 + 5 * 51 =
    // 419. The second output channel keeps its zero weights.
    for (size_t i = 0; i < channels.size(); ++i) expected += channels[i] * (mix.weights[i] = i + 1);

    const Owned<SegNetCtx> net = Create(modelId);
    net->net = MixingNet(kSize, inputs, mix, 0, kind == SEG_KIND_FLOATS_A_CLASSIFIED);
    // Float colours become (value - 2) / 4, so 10, 20, 30 turn into 2, 4.5, 7, and a fourth plane
    // of 51 into 12.25. The last case disregards these two and maps 10 to 10 / 127.5 - 1 =
    // -0.92157.
    net->mean = 2;
    net->norm = 4;
    net->regionCount = 1;
    for (auto [plane, value] : {std::pair{&net->maskA, 3}, {&net->maskB, 51}, {&net->auxiliaryPlane, 6}}) {
      ASSERT_EQ(plane->allocate(kSize), POK);
      View_Fill(plane->view(), value);
    }
    OwnedSegPlanes scores;
    ASSERT_EQ(scores.allocate(kSize, 2, nullptr), POK);
    ASSERT_EQ(SegNet_RunStep(*net, kind, AsView<Pixel3>(picture), scores), POK);
    // (5, 3) is the last pixel of the 6 x 4 plane, so a wrong stride or a short copy would show.
    EXPECT_NEAR(scores[0].at(5, 3), expected, 1e-3);
    EXPECT_EQ(net->maskA.at(5, 3), maskA);
    EXPECT_EQ(net->auxiliaryFlag, kind == SEG_KIND_FLOATS_A_CLASSIFIED);
  }
}

TEST_F(SegKinds, TheMaskIsTheStretchedForeground) {
  for (const int32_t modelId : {42, 951, 32}) {  // foreground first; three channels; bytes
    const Owned<SegNetCtx> net = Create(modelId);
    const auto [size, channels] = net->geometry;
    Conv faintBlue{.outChannels = channels, .weights = Floats(3 * channels)};
    // Index 3 leads from blue to output channel 1. A blue of 200 scores merely 0.2 there, a share
    // of about 0.55 between two channels, so only stretching the map to its own range can bring it
    // to 255.
    faintBlue.weights[3] = 0.001f;
    net->net = MixingNet(size, {modelId == 32 ? kColorBytes : kColorFloats}, faintBlue);
    net->norm = 1;
    cv::Mat3b picture(size.height, size.width, {0, 0, 0});
    cv::Mat1b mask;
    // A uniform picture gives a map without any range to stretch, which has to come out as 0.
    ASSERT_EQ(Process(*net, picture, mask), POK);
    EXPECT_EQ(cv::countNonZero(mask), 0);
    picture(9, 5)[0] = 200;
    ASSERT_EQ(Process(*net, picture, mask), POK);
    // Id 42 has its foreground in channel 0, so the bright pixel lowers its share there and the
    // mask is reversed.
    EXPECT_NEAR(mask(9, 5), modelId == 42 ? 0 : 255, 1);
    EXPECT_NEAR(mask(9, 6), modelId == 42 ? 255 : 0, 1);
  }
}

TEST_F(SegKinds, WhatCannotRunLeavesTheMask) {
  for (const int32_t modelId : {1014, 44, 1025, 10, 47, 18}) {  // three without a step, two without regions, no stages
    const Owned<SegNetCtx> net = Create(modelId);
    cv::Mat1b mask;
    EXPECT_EQ(Process(*net, cv::Mat3b::zeros(net->geometry.size.height, net->geometry.size.width), mask),
              PERR_INVALID_ARG);
    EXPECT_EQ(cv::countNonZero(mask != 7), 0) << modelId;
  }
}

TEST_F(SegKinds, TheSecondStageDecidesTheUndecidedBand) {
  const Owned<SegNetCtx> net = CreateTwoStage();
  cv::Mat3b picture(1000, 1000, {0, 90, 0});
  cv::Mat1b mask;
  ASSERT_EQ(Process(*net, picture, mask), POK);
  EXPECT_EQ(cv::countNonZero(mask), 0);

  // Blue at 128 makes this block undecided, so the second net fills it with green, 90. The
  // brighter block inside is certain and stays 255.
  picture(cv::Rect(200, 300, 600, 500)) = cv::Vec3b(128, 90, 0);
  picture(cv::Rect(400, 400, 200, 300)) = cv::Vec3b(255, 90, 0);
  ASSERT_EQ(Process(*net, picture, mask), POK);
  EXPECT_EQ(mask(550, 500), 255);
  // The block's left edge at 200 less two coarse pixels of 20 puts the band's edge at 160, so
  // column 180 is inside it and column 140 outside.
  EXPECT_NEAR(mask(550, 300), 90, 2);
  EXPECT_NEAR(mask(550, 180), 90, 2);  // the band is widened by two coarse pixels
  EXPECT_EQ(mask(550, 140), 0);
  net->secondNet.reset();
  EXPECT_EQ(Process(*net, picture, mask), kSegNetUnavailable);
}

TEST_F(SegKinds, TheSubjectAloneIsRefined) {
  const Owned<SegNetCtx> net = CreateTwoStage();
  cv::Mat3b picture(200, 200, {0, 51, 0});
  picture(cv::Rect(60, 60, 120, 40)) = cv::Vec3b(128, 51, 0);
  // 8 x 8 pixels are only 2 x 2 of the 50 x 50 coarse ones, few enough to be dropped as a speck.
  picture(cv::Rect(24, 24, 8, 8)) = cv::Vec3b(128, 51, 0);
  net->regions = {Rect{150, 150, 160, 160}, Rect{45, 45, 90, 90}};  // the second widens to (15, 15) - (140, 120)
  OwnedSegPlanes map;
  ASSERT_EQ(map.allocate({200, 200}, 1, nullptr), POK);
  const auto run = [&] { return SegNet_RunStep(*net, SEG_KIND_SUBJECT, AsView<Pixel3>(picture), map); };

  // No region has been counted yet, so the map keeps the first net's 0.5.
  ASSERT_EQ(run(), POK);
  EXPECT_NEAR(map[0].at(80, 80), 0.5, 0.02);
  net->regionCount = 2;
  ASSERT_EQ(run(), POK);
  // Inside the widened second region the second net answers 51 / 255 = 0.2. Column 140 is the last
  // one inside, and 141 keeps the coarse 0.5.
  EXPECT_NEAR(map[0].at(140, 80), 0.2, 0.02);
  EXPECT_NEAR(map[0].at(141, 80), 0.5, 0.02);
  EXPECT_EQ(map[0].at(28, 28), 0);  // a speck
  ExpectAllocationFailuresSurvived(run);
  // Widening this region as the one before would pass the largest 32-bit value, so it has to be
  // refused and not wrapped round.
  net->regions[1] = {INT32_MAX - 9, 900, INT32_MAX, 950};
  EXPECT_EQ(run(), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
