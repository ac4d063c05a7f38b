/*
 * Feeds images to nets made of an input alone, so that the output shows exactly what the input
 * layer made of them. Each case creates a fresh net, edits its creation record and its pass
 * record, and then calls buildAndRun. The edits have to come first, because the build reads the
 * creation record and the run reads the pass.
 */
#include "nn/opencl/test_net.h"

namespace zeph::test {
namespace {

using namespace model;
using OpenClInput = OpenClTest;

Graph InputAlone(Shape shape) {
  Graph graph;
  graph.output("in", graph.input("in", shape));
  return graph;
}

TEST_F(OpenClInput, EveryLayoutArrivesAsPlanes) {
  constexpr int kHeight = 3;
  for (const int width : {6, 8}) {
    const int area = kHeight * width, pitch = width + 2;
    const struct {
      uint32_t layout, type;
      int channelStep, rowStep, columnStep;
    } cases[] = {
        {QVRT_PIXEL_R_G_B, QVRT_NET_DATA_FLOAT, area, width, 1},
        {QVRT_PIXEL_GRAY, QVRT_NET_DATA_FLOAT, kHeight * pitch, pitch, 1},
        {QVRT_PIXEL_RGB, QVRT_NET_DATA_FLOAT, 1, 3 * width, 3},
        {QVRT_PIXEL_R_G_B, QVRT_NET_DATA_U8, area, width, 1},
        {QVRT_PIXEL_BGR, QVRT_NET_DATA_U8, 1, 3 * width, 3},
    };
    for (const auto& form : cases) {
      TestNetCL net(InputAlone({3, kHeight, width}));
      // The size is the index of the last value plus one, so a padded last row ends without its
      // padding. For width 6 and a pitch of 8 that is 48 + 16 + 5 + 1 = 70 values.
      Floats floats(2 * form.channelStep + 2 * form.rowStep + (width - 1) * form.columnStep + 1);
      for (int i = 0; i < 3 * area; ++i) {
        // Value i belongs to channel i / area, row i % area / width and column i % width. With
        // width 6 and the padded planes, i = 25 is channel 1, row 1, column 1 and lands at 24 + 8
        // + 1 = 33.
        const int at = i / area * form.channelStep + i % area / width * form.rowStep + i % width * form.columnStep;
        // The largest value is 3 * 71 = 213, so the copy to bytes below loses nothing.
        floats[at] = net.inputs[0][i] = static_cast<float>(3 * i);
      }
      std::vector<uint8_t> bytes(floats.begin(), floats.end());
      NetImgInfCL& image = net.pass.astInpImg[0];
      net.creation.astMeanNorm[0].uiPixelFmt = form.layout;
      image.uiDataType = form.type;
      image.iImgPitch = form.rowStep;
      image.pvdImgData = form.type == QVRT_NET_DATA_U8 ? static_cast<void*>(bytes.data()) : floats.data();
      ASSERT_EQ(net.buildAndRun(), 0);
      EXPECT_EQ(net.outputs[0], net.inputs[0]) << form.layout << " " << form.type << " " << width;
    }
  }
}

// Two pixels become four, sampled at -0.25, 0.25, 0.75 and 1.25. The first is extrapolated to 200
// + 0.25 * 100 = 225, while the last stays at the edge value 100. With both flags at 1 the mean
// goes first: (225 - 25) * 0.5 = 100. A norm flag of 2 leaves the values unscaled.
TEST_F(OpenClInput, PackedPixelsAreResizedThenNormalised) {
  const float mean[] = {25}, norm[] = {0.5f};
  uint8_t pixels[] = {200, 100};
  const struct {
    int hasMean, hasNorm;
    Floats expected;
  } cases[] = {{0, 0, {225, 175, 125, 100}},
               {1, 2, {200, 150, 100, 75}},
               {0, 1, {112.5f, 87.5f, 62.5f, 50}},
               {1, 1, {100, 75, 50, 37.5f}}};
  for (const auto& flags : cases) {
    TestNetCL net(InputAlone({1, 1, 4}));
    net.creation.astMeanNorm[0] = {"in", flags.hasMean, flags.hasNorm, 0, QVRT_PIXEL_GRAY, mean, norm};
    net.pass.astInpImg[0] = {QVRT_NET_DATA_U8, "in", 1, 1, 2, 0, 0, pixels};
    ASSERT_EQ(net.buildAndRun(), 0);
    EXPECT_EQ(net.outputs[0], flags.expected);
  }
}

// Each case makes one small change to a net that would otherwise run, and the case that expects 0
// shows that shape 2 is still accepted. The name filled with 'x' has no terminating zero.
TEST_F(OpenClInput, RefusesWhatItCannotRead) {
  using Change = void (*)(InpImgMeanNormInfCL&, NetImgInfCL&);
  // It is static so that the lambdas can use it without a capture, which would keep them from
  // converting to function pointers.
  static const float kThree[3] = {};
  const std::pair<Change, QvrtStatus> cases[] = {
      {[](auto&, auto& image) { image.pvdImgData = nullptr; }, QVRT_CL_ERR_INPUT_FORMAT},
      {[](auto&, auto& image) { image.iImgChnl = 2; }, QVRT_CL_ERR_INPUT_FORMAT},
      {[](auto&, auto& image) { image.iImgHgt = 1; }, QVRT_CL_ERR_INPUT_FORMAT},
      {[](auto&, auto& image) { image.iImgPitch = -4; }, QVRT_CL_ERR_INPUT_FORMAT},
      {[](auto& input, auto&) { input.uiPixelFmt = QVRT_PIXEL_BGR; }, QVRT_CL_ERR_INPUT_FORMAT},
      {[](auto& input, auto& image) { input.uiPixelFmt = 99, image.uiDataType = 1; }, QVRT_CL_ERR_INPUT_FORMAT},
      {[](auto&, auto& image) { std::fill_n(image.szName, sizeof image.szName, 'x'); }, QVRT_CL_ERR_INPUT_NAME},
      {[](auto& input, auto&) { input.szName[0] = 'x'; }, QVRT_CL_ERR_MODEL},
      {[](auto& input, auto&) { input.iHasMean = 2; }, QVRT_CL_ERR_MEAN_NORM},
      {[](auto& input, auto&) {
         input.iHasMean = 1, input.mean = {kThree, 2};
       },
       QVRT_CL_ERR_MODEL},
      {[](auto& input, auto&) { input.iHasNorm = 1, input.norm = kThree, input.iShape = 1; }, QVRT_CL_ERR_MODEL},
      {[](auto& input, auto&) { input.iShape = 2; }, 0},
      {[](auto& input, auto&) { input.iShape = 3; }, QVRT_CL_ERR_MODEL},
  };
  for (const auto& entry : cases) {
    TestNetCL net(InputAlone({3, 2, 4}));
    entry.first(net.creation.astMeanNorm[0], net.pass.astInpImg[0]);
    EXPECT_EQ(net.buildAndRun(), entry.second) << "case " << &entry - cases;
  }
}

}  // namespace
}  // namespace zeph::test
