/*
 * Tests hand detection from the arithmetic of single layers up to whole images. A net is parsed
 * from a text description, given its weights as one flat array and then run, and its layers are
 * compared with OpenCV or with sums worked by hand. The fixture wraps a tiny net with two non-zero
 * weights in an engine, so that a bright patch in a synthetic image yields a box known in advance.
 * The last test runs the built-in net on a drawn hand, and what it expects depends on
 * HAND_DETECTOR_TRAINED.
 */
#include <opencv2/imgproc.hpp>

#include "detect/hand/boxes.h"
#include "detect/hand/hand_detector.h"
#include "detect/hand/input.h"
#include "support/hand_scene.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

using Planes = std::vector<cv::Mat>;

// The planes are headers over `values`, which holds one channel after the other. Nothing is
// copied, so the buffer must outlive them.
Planes PlanesOf(float* values, HandShape shape) {
  Planes planes;
  for (int c = 0; c < shape.channels; ++c)
    planes.emplace_back(shape.height, shape.width, CV_32F, values + c * shape.area());
  return planes;
}

std::vector<float> RandomValues(size_t count, double reach) {
  std::vector<float> values(count);
  // The count doubles as the seed: runs repeat exactly, and two calls with the same count draw the
  // same numbers.
  cv::RNG(count).fill(values, cv::RNG::UNIFORM, -reach, reach);
  return values;
}

/// One output plane of a convolution or pooling layer, by OpenCV.
cv::Mat Expected(const HandNetLayer& layer, const Planes& in, int channel) {
  cv::Mat plane;
  if (layer.type == HandLayerType::kMaxPool) {
    // Anchored at its top left, the dilation gives a pixel the maximum of itself and its right and
    // lower neighbours; halving by nearest neighbour then keeps the even pixels. A row 1 5 2 3
    // becomes 5 5 3 3 and then 5 3, which is a 2 x 2 pool of stride 2.
    cv::dilate(in[channel], plane, cv::Mat::ones(2, 2, CV_8U), {0, 0});
    cv::resize(plane, plane, {}, 0.5, 0.5, cv::INTER_NEAREST);
    return plane;
  }
  // `depth` is how many inputs a filter reads, `first` where its group starts. With 4 inputs, 4
  // outputs and 2 groups, channel 3 gets depth 2 and first = 3 / 2 * 2 = 2, which relies on the
  // integer division coming first.
  const int depth = layer.in.channels / layer.groups, first = channel / (layer.out.channels / layer.groups) * depth;
  const Planes kernels =
      PlanesOf(&layer.weights[channel * depth * layer.size * layer.size], {layer.size, layer.size, depth});
  // The sum starts at the bias. filter2D does not flip the kernel, pads with zeros here and keeps
  // the input's size, so this stands for convolutions of stride 1 only.
  cv::Mat sum(in[0].size(), CV_32F, layer.biases[channel]);
  for (int c = 0; c < depth; ++c) {
    cv::filter2D(in[first + c], plane, -1, kernels[c], {-1, -1}, 0, cv::BORDER_CONSTANT);
    sum += plane;
  }
  // For a negative sum the larger value is 0.1 * sum, so the maximum gives the leaky slope without
  // a branch.
  return layer.activation == HandActivation::kLeaky ? cv::max(sum, 0.1 * sum) : sum;
}

TEST(HandNet, TheBuiltInLayersAgreeWithOpenCvOnRandomWeights) {
  HandNet net;
  ASSERT_EQ(HandNet_ParseConfig(HandNet_BuiltInDescription(), nullptr, net), POK);
  ASSERT_EQ(HandNet_LoadWeights(net, RandomValues(157742, 0.15)), POK);
  ASSERT_EQ(net.layers.size(), 16u);
  EXPECT_EQ(net.layers[15].out, (HandShape{13, 13, 54}));
  // Anchors are held in grid cells: 0.34 of 13 cells is 4.42.
  EXPECT_FLOAT_EQ(net.layers[15].anchors[17], 0.34f * 13);

  std::vector<float> input = RandomValues(net.input.count(), 1);
  ASSERT_EQ(HandNet_Forward(net, TaskPool_CreateOwned(3).get(), input.data()), POK);
  Planes in = PlanesOf(input.data(), net.input);
  // A layer is checked on what the library computed for the one before it, so rounding does not
  // pile up and a failure points at the layer that caused it. The sixteenth is left out, as
  // Expected covers only pooling and convolution.
  for (const HandNetLayer& layer : std::span(net.layers).first(15)) {
    const Planes out = PlanesOf(layer.output.data(), layer.out);
    for (int c = 0; c < layer.out.channels; ++c)
      ASSERT_LT(cv::norm(out[c], Expected(layer, in, c), cv::NORM_INF), 1e-4);
    in = out;
  }
}

TEST(HandNet, GroupsAndShortcuts) {
  HandNet net;
  ASSERT_EQ(HandNet_ParseConfig("[net]@width=2@height=2@channels=2@[conv]@filters=2@groups=2@[max]@stride=2@"
                                "[shortcut]@from=-2@activation=stair",
                                nullptr, net),
            POK);
  // Weights come first, then biases. The first group gives 1 * x + 0, so 0.5 2 1 0; the second
  // gives -1 * x + 0.75, so 0.75 -0.25 2.75 -2.25. Pooling leaves 2 and 2.75, to which the
  // shortcut adds the top left values from two layers back, 0.5 and 0.75.
  ASSERT_EQ(HandNet_LoadWeights(net, std::vector<float>{1, -1, 0, 0.75}), POK);
  const float input[] = {0.5, 2, 1, 0, 0, 1, -2, 3};
  ASSERT_EQ(HandNet_Forward(net, nullptr, input), POK);
  EXPECT_EQ(net.layers[2].output[0], 1.25f);  // the stair of 2 + 0.5
  EXPECT_EQ(net.layers[2].output[1], 1.5f);   // and of 2.75 + 0.75
}

TEST(HandNet, SaysWhatIsWrongWithADescription) {
  const std::string head = "[net]@width=4@height=4@channels=1@";
  const struct {
    std::string text;
    const char* message;
    // Refusal is the default; the two cases that override it only warn and still parse.
    Result result = PERR_INVALID_ARG;
  } cases[] = {
      {"#note@@", "Config file has no sections"},
      {"size=1@[net]", "before its first section"},
      {"[conv]", "First section must be [net] or [network]"},
      {"[net]@width=4", "No input parameters supplied"},
      {"[net]@inputs=9@[max]", "Layer before max-pool layer must output image."},
      {head + "[dropout]", "Type not recognized: [dropout]\n"},
      {head + "[shortcut]", "earlier layer"},
      {head + "[region]", "do not fit"},
      {head + "[conv]@filters =", "line 6, could parse: filters\nfilters: Using default '1'\n", POK},
      {head + "[conv]@activation=swish", "activation function swish, going with ReLU\n", POK},
  };
  for (const auto& [text, message, result] : cases) {
    HandNet net;
    testing::internal::CaptureStderr();
    EXPECT_EQ(HandNet_ParseConfig(text, nullptr, net), result) << text;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(message), std::string::npos) << text;
  }
}

TEST(HandNet, AClearedBoxClearsNoOther) {
  // Boxes 0.3 apart share 0.7 / 1.3 = 0.54 of their union, above the limit of 0.4; the outer two
  // share only 0.4 / 1.6 = 0.25. The strongest, at 0, clears the middle one, which must then no
  // longer count against the weaker one at 0.6.
  const HandBox boxes[] = {{0.3f, 0, 1, 1}, {0, 0, 1, 1}, {0.6f, 0, 1, 1}};
  float probabilities[] = {0.8f, 0.9f, 0.75f};
  HandNet_SuppressOverlaps(boxes, PackedView(probabilities, 1, 3), nullptr, 0.4f);
  EXPECT_EQ(std::vector(probabilities, probabilities + 3), (std::vector{0.0f, 0.9f, 0.75f}));
}

TEST(HandInput, SamplesAndColoursAsTheNetExpects) {
  const TestImage image(PIXEL_NV21, 16, 10);
  for (int x = 0; x < 16; ++x) View_Fill(image.plane(0).crop({x, 0, x + 1, 10}), 10 * x);
  // The chroma bytes lie 10 above and 20 below the neutral 128, so the three colours shift by
  // different amounts and a swapped channel would show.
  View_Fill(image.plane(1).as<Pixel2>(), {138, 108});
  std::array<Pixel3, 64> pixels;
  const View<Pixel3> color = PackedView(pixels.data(), 8, 8);
  // The picture fills the full width and 10 / 16 = 0.625 of the height, which is 5 of the 8 rows;
  // row 5 is the first that must be blank. Column 3 samples at (3 + 0.5) * 2 = 7, where the luma
  // is 70.
  VHD_ScaleROI(image, {{0, 0, 16, 10}, 1, 0.625f}, color);
  EXPECT_EQ(color.at(3, 4), (Pixel3{70 + 20, 70 + 8, 70 - 23}));
  EXPECT_EQ(color.at(3, 5), Pixel3{});
}

/// A net of 8 x 8 cells, each of which fires when it holds a bright pixel.
class HandDetector : public testing::Test {
 protected:
  static Result Create(HandDetEngine** engine) {
    // Six filters over three channels take 18 weights, then 6 biases. Filter 4 gives 20 * channel
    // 1 - 10, which changes sign at half brightness and decides whether a cell fires. The zeros
    // elsewhere put the box in the middle of its cell at the anchor's size, .125 of 8 cells, so it
    // covers exactly that cell.
    std::vector<float> weights(6 * 3 + 6);
    weights[4 * 3 + 1] = 20;
    weights[6 * 3 + 4] = -10;
    return VHD_CreateWithNet(nullptr, 3,
                             "[net]@width=16@height=16@channels=3@[max]@size=2@stride=2@"
                             "[conv]@filters=6@size=1@stride=1@activation=linear@"
                             "[region]@coords=4@classes=1@num=1@softmax=1@anchors=.125,.125",
                             weights, engine);
  }

  static TestImage Scene(uint32_t format, const Rect& bright) {
    TestImage image(format, 640, 480);
    View_Fill(image.plane(0), 20);
    for (int plane = 1; plane < (format == PIXEL_I420 ? 3 : 2); ++plane) View_Fill(image.plane(plane), 128);
    View_Fill(image.plane(0).crop(bright), 250);
    return image;
  }

  void SetUp() override { ASSERT_EQ(Create(&engine), POK); }
  // A test may have released the engine already; the error from the second release is ignored
  // here.
  void TearDown() override { VHD_Release(&engine); }

  HandDetEngine* engine = nullptr;
  HandDetResult found;
};

TEST_F(HandDetector, FindsAPatchAtEveryAngleInTheImageAndAroundThePreviousHand) {
  // The patch is exactly one cell, since 640 pixels over 8 cells make 80 per cell. The small patch
  // used below lies wholly outside the previous hand, so the search has to reach beyond it.
  const Rect patch{400, 80, 480, 160}, hand{398, 60, 430, 92};
  const HandDetResult previous{.rects = &hand, .count = 1};
  for (const int angle : {0, 90, 180, 270}) {
    const uint32_t format = angle == 90 ? PIXEL_I420 : PIXEL_NV21;
    const TestImage whole = Scene(format, patch), near = Scene(format, {434, 20, 454, 40});
    ASSERT_EQ(VHD_Detect(engine, &whole, angle, 0xFFFFFFFE, nullptr, &found), POK);
    ASSERT_EQ(found.count, 1) << angle;
    EXPECT_NEAR(found.rects[0].left, patch.left, 1);
    EXPECT_NEAR(found.rects[0].bottom, patch.bottom, 1);
    EXPECT_EQ(found.flags[0], 2u);

    // The exact box fits a search square of 160, five times the hand's 32, with cells of 20
    // pixels: its left edge is 414 - 80 = 334, and 334 + 5 * 20 = 434. Its top would be 76 - 80 =
    // -4 and is moved to 0, so the patch starts one cell down.
    ASSERT_EQ(VHD_Detect(engine, &near, angle, kAnyHandType, &previous, &found), POK);
    ASSERT_EQ(found.count, 1) << angle;
    EXPECT_EQ(found.rects[0], (Rect{434, 20, 454, 40})) << angle;
    EXPECT_EQ(found.flags[0], kAnyHandType);
  }
}

TEST_F(HandDetector, KeepsToItsRoomAndMaskAndRefusesWhatItCannotRead) {
  const TestImage bright = Scene(PIXEL_NV12, {0, 0, 640, 480}), grey(PIXEL_GRAY, 64, 64);
  // All 8 x 6 cells under the picture fire and their boxes do not overlap, so only the room for 3
  // given at creation limits the count.
  ASSERT_EQ(VHD_Detect(engine, &bright, 0, 2, nullptr, &found), POK);
  EXPECT_EQ(found.count, 3);
  ASSERT_EQ(VHD_Detect(engine, &bright, 0, 4, nullptr, &found), POK);
  EXPECT_EQ(found.count, 0);
  EXPECT_EQ(VHD_Detect(engine, &bright, 45, 2, nullptr, &found), VHD_ERR_INVALID_ARG);
  EXPECT_EQ(VHD_Detect(engine, &grey, 0, 2, nullptr, &found), VHD_ERR_INVALID_ARG);
  // An engine pointer that is already set is refused, so the running engine is not lost. Releasing
  // clears the pointer, which the second release and the creation below depend on.
  EXPECT_EQ(Create(&engine), VHD_ERR_INVALID_ARG);
  EXPECT_EQ(VHD_Release(&engine), POK);
  EXPECT_EQ(VHD_Release(&engine), VHD_ERR_NO_ENGINE);
  ExpectAllocationFailuresReported([&] {
    // This runs after the result has been computed, so the next call finds the pointer null again.
    const ScopeExit release([&] { VHD_Release(&engine); });
    return Create(&engine);
  });
}

TEST(BuiltInHandDetector, FindsADrawnHandAndNoneInItsBackground) {
  HandDetEngine* engine = nullptr;
  ASSERT_EQ(VHD_Create(nullptr, 10, &engine), POK);
  const ScopeExit release([&] { VHD_Release(&engine); });
  HandDetResult found;
  const HandScene scene = DrawHandScene({480, 360}, {250, 110}, 170);
  const TestImage withHand = ToNv21(scene.picture), withoutHand = ToNv21(DrawHandScene({480, 360}, {}, 0).picture);
  ASSERT_EQ(VHD_Detect(engine, &withHand, 0, 0xFFFFFFFE, nullptr, &found), POK);
  if (!HAND_DETECTOR_TRAINED) {
    EXPECT_EQ(found.count, 0);
    return;
  }
  ASSERT_EQ(found.count, 1);
  const Rect& box = found.rects[0];
  // `right` and `bottom` are inclusive, hence the + 1 for width and height.
  EXPECT_GT(Overlap({box.left, box.top, box.right + 1 - box.left, box.bottom + 1 - box.top}, scene.box), 0.6);

  ASSERT_EQ(VHD_Detect(engine, &withoutHand, 0, 0xFFFFFFFE, nullptr, &found), POK);
  EXPECT_EQ(found.count, 0);
}

}  // namespace
}  // namespace zeph::test
