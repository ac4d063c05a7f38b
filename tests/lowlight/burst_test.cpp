// Whole bursts through the enhancement: selection, registration and merge together.
#include "support/burst.h"

#include "lowlight/common/images.h"
#include "lowlight/enhancer.h"
#include "support/lowlight_scenes.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr LowLightParam kMergeOnly{.refImgNum = 0, .lIntensity = 4};
constexpr Size kLarge{1082, 722};

// The context is taken as an rvalue, so that a test can omit it or must give its own away with
// std::move.
Result Merge(std::vector<TestImage>& frames, const PlaneImage& output, LowLightParam param = kMergeOnly,
             LowLightContext&& context = {}) {
  LowLightFrameList list;
  // The list only points into `frames`, so the vector must not grow or shrink before the call
  // returns.
  for (TestImage& frame : frames) list.frames[list.count++] = &frame;
  return BASE_VNS_Enhancement(&context, &param, &list, &output);
}

TEST(Burst, FourFramesAreCleanerThanOne) {
  const struct {
    uint32_t format;
    Size size;
    int strongNoiseMethod = 0;
    bool masked = false;
  } cases[] = {{PIXEL_NV21, {256, 256}},
               {PIXEL_I420, {262, 258}},
               {PIXEL_NV12, kLarge},
               {PIXEL_NV21, kLarge, 0, true},
               {PIXEL_NV21, {512, 400}, 1}};
  for (const auto& [format, size, strongNoiseMethod, masked] : cases) {
    SCOPED_TRACE(testing::Message() << size.width << " masked " << masked);
    Burst burst = MakeBurst({.format = format, .size = size, .noise = strongNoiseMethod ? 14.0 : 5.0});
    // The first noisy frame sets the mark that the merged output has to beat, for luma and for
    // chroma.
    const double luma = PlanePsnr(burst.frames[0], burst.clean), chroma = PlanePsnr(burst.frames[0], burst.clean, 1);
    LowLightContext context;
    if (masked) {
      // The mask is much smaller than the 1082 by 722 frames it is used with, and its set part
      // reaches down to its last row.
      ASSERT_EQ(LowLight_AllocImage(nullptr, 300, 200, PIXEL_GRAY, context.foreMask), POK);
      View_Fill(PlaneImage_Plane(context.foreMask, 0), 0);
      View_Fill(PlaneImage_Plane(context.foreMask, 0).crop({100, 60, 200, 200}), 255);
    }
    LowLightParam param = kMergeOnly;
    param.lStrongNoiseMethod = strongNoiseMethod;
    const TestImage output(format, size.width, size.height);
    ASSERT_EQ(Merge(burst.frames, output, param, std::move(context)), POK);
    // Averaging four frames with independent noise would gain 10 * log10(4), about 6 dB, so 4.5
    // leaves room for frames that count less in places.
    EXPECT_GT(PlanePsnr(output, burst.clean), luma + 4.5);
    EXPECT_GT(PlanePsnr(output, burst.clean, 1), chroma + (format == PIXEL_I420 ? 0.5 : 4.5));
    EXPECT_TRUE(output.paddingIntact());
  }
}

/// The least weight of a frame is 1/256 on each level, which lets a few grey levels through.
TEST(Burst, AMovingObjectLeavesNoGhost) {
  Burst burst = MakeBurst({.object = {60, 100, 30, 40}, .objectStep = {40, 0}});
  const TestImage output(PIXEL_NV21, 256, 256);
  ASSERT_EQ(Merge(burst.frames, output), POK);
  // With 40 columns a step from 60, the places to look at are 60, 100, 140 and 180. Each is
  // compared with the clean picture.
  for (int left = 60; left < 200; left += 40) {
    // Six pixels are left out on each side, so 30 by 40 becomes 18 by 28 and the object's blurred
    // edges do not count.
    const cv::Rect place(left + 6, 106, 18, 28);
    EXPECT_NEAR(cv::mean(LumaOf(output)(place))[0], cv::mean(LumaOf(burst.clean)(place))[0], 5) << left;
  }
}

TEST(Burst, TheResultOwesNothingToWhatMemoryHeld) {
  std::vector<TestImage> outputs;
  // Two runs differ only in the byte that output and memory start with. A sample left unwritten,
  // or computed from memory not yet written, would differ between them.
  for (const uint8_t dirt : {0x11, 0xEE}) {
    // The burst is made anew with the same arguments and has to come out the same, or the outputs
    // could not be compared.
    Burst burst = MakeBurst({.size = kLarge, .shifts = {{0, 0}, {21, -14}, {-9.5, 30}}});
    // The reference is good for this pass only, since the next emplace_back may move the images.
    const TestImage& output = outputs.emplace_back(PIXEL_NV21, kLarge.width, kLarge.height);
    for (const int plane : {0, 1}) View_Fill(output.plane(plane), dirt);
    // It has to be a named object: a temporary would be gone before the merge starts.
    const DirtyMemory dirty(dirt);
    ASSERT_EQ(Merge(burst.frames, output), POK);
  }
  EXPECT_TRUE(AreNear(LumaOf(outputs[0]), LumaOf(outputs[1])));
  EXPECT_TRUE(AreNear(ChromaOf(outputs[0]), ChromaOf(outputs[1])));
}

TEST(Burst, IdenticalFramesKeepTheirInnerLuma) {
  for (const uint32_t format : kFrameFormats) {
    if (format == PIXEL_I420) continue;  // its fill smooths every block
    const bool is420 = PixelFormat_IsSemiPlanar420(format);
    for (const int side : {120, 256}) {
      SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " side " << side);
      // Formats other than semi-planar 4:2:0 get one row more, 121 or 257, so that odd heights are
      // covered too.
      const cv::Mat luma = NoisyStep({side, is420 ? side : side + 1}, 100, 100, 9);
      std::vector<TestImage> frames;
      // The frames hold the same picture but differ in row padding, so each must be read with its
      // own pitch.
      for (const int padding : {0, 6, 2}) frames.push_back(GreyFrame(format, luma, padding));
      const TestImage output(format, luma.cols, luma.rows);
      ASSERT_EQ(Merge(frames, output), POK);
      // A border of 8 pixels is left out, which keeps 104 by 104 of the smaller size.
      const cv::Rect inner(8, 8, side - 16, side - 16);
      EXPECT_TRUE(AreNear(LumaOf(output)(inner), luma(inner)));
      // Grey chroma may come out as 127 or 128, but nothing else.
      EXPECT_EQ(cv::countNonZero((ChromaOf(output) < 127) | (ChromaOf(output) > 128)), 0);
    }
  }
}

TEST(Burst, ChromaComesInTheOrderOfTheOutput) {
  Burst burst = MakeBurst({.format = PIXEL_NV21}), swapped = MakeBurst({.format = PIXEL_NV12});
  const TestImage output(PIXEL_NV12, 256, 256);
  ASSERT_EQ(Merge(burst.frames, output), POK);
  // The frames store V before U and the output U before V, so it is held against the clean NV12
  // picture. Chroma passed through in its old order would miss it.
  EXPECT_GT(PlanePsnr(output, swapped.clean, 1), 38);
}

TEST(Burst, ASingleSelectedFrameIsDenoisedWholeInTheOrderOfTheOutput) {
  Burst burst = MakeBurst({.format = PIXEL_NV21}), swapped = MakeBurst({.format = PIXEL_NV12});
  // This luma figure is the mark for both planes below, with 1 dB of slack for chroma.
  const double noisy = PlanePsnr(burst.frames[0], burst.clean);
  LowLightParam param = kMergeOnly;
  param.lInputImgNumber = 1;
  param.lBorderProcMethod = 1;
  const TestImage output(PIXEL_NV12, 256, 256);
  ASSERT_EQ(Merge(burst.frames, output, param), POK);
  EXPECT_GT(PlanePsnr(output, swapped.clean), noisy);
  EXPECT_GT(PlanePsnr(output, swapped.clean, 1), noisy - 1);  // interleaved chroma keeps its noise
}

TEST(Burst, ReportsEveryFailedAllocation) {
  Burst burst = MakeBurst({.shifts = {{0, 0}, {3, 2}}, .noise = 1});
  // The same frames and output serve for every run, whether it fails or not.
  const TestImage output(PIXEL_NV21, 256, 256);
  ExpectAllocationFailuresReported([&] { return Merge(burst.frames, output); });
}

}  // namespace
}  // namespace zeph::test
