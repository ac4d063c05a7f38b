/*
 * Runs BASE_VNS_Enhancement on small synthetic bursts and checks brightness, sharpness, plain
 * copies, refusals and failed allocations. Capture holds what one call needs: the frames, the list
 * that points at them, the output and the context, which the call may change as well. A test
 * builds a Capture, may alter or spoil it, makes the call and then reads the result code, the
 * output or the context.
 */
#include <opencv2/imgproc.hpp>

#include "lowlight/enhancer.h"
#include "support/lowlight_scenes.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// Frames and an output that all differ in pitch.
struct Capture {
  Capture(uint32_t format, const cv::Mat& luma, int count = 2) : Capture(format, format, luma, count) {}
  Capture(uint32_t format, uint32_t outputFormat, const cv::Mat& luma, int count)
      : output(outputFormat, luma.cols, luma.rows, 0) {
    // The list keeps pointers to the elements, so the vector must not grow beyond this. For the
    // same reason a copied Capture would still point at the frames of the first.
    frames.reserve(count);
    for (; list.count < count; ++list.count) {
      list.frames[list.count] = &frames.emplace_back(GreyFrame(format, luma, 4 + 2 * list.count));
    }
  }

  // param is a copy, so what the call writes back into it is lost; a test that reads refImgNum or
  // lImgNum has to call the function directly.
  Result enhance(LowLightParam param) { return BASE_VNS_Enhancement(&context, &param, &list, &output); }

  LowLightContext context;
  std::vector<TestImage> frames;
  LowLightFrameList list;
  TestImage output;
};

const cv::Mat kDarkScene = NoisyStep({120, 100}, 20, 40, 2);

TEST(Enhancement, BrightensADarkSceneAndKeepsItGreyInEveryLayoutAndByEveryMethod) {
  for (const uint32_t format : kFrameFormats) {
    for (const int method : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << std::hex << format << " method " << method);
      // An odd height is tried only where the chroma is not of half height.
      const bool oddHeight = method == 1 && format != PIXEL_I420 && !PixelFormat_IsSemiPlanar420(format);
      Capture capture(format, oddHeight ? NoisyStep({102, 101}, 20, 40, 2) : kDarkScene);
      ASSERT_EQ(capture.enhance({.lIntensity = 0,
                                 .lLightIntensity = 100,
                                 .lReprocMethod_Y = method,
                                 .lReprocIntensity_Y = 9,
                                 .lReprocMethod_UV = method,
                                 .lReprocIntensity_UV = 9,
                                 .lSharpenIntensity = 8,
                                 .lBorderProcMethod = 1}),
                POK);
      // This is brighter than even the light side of the scene, which lies around 40.
      EXPECT_GT(cv::mean(LumaOf(capture.output))[0], 45);
      EXPECT_EQ(cv::countNonZero(ChromaOf(capture.output) != 128), 0);
      for (const TestImage& frame : capture.frames) EXPECT_TRUE(frame.paddingIntact());
    }
  }
}

TEST(Enhancement, SharpeningSteepensAnEdge) {
  cv::Mat soft;
  cv::blur(NoisyStep({120, 100}, 60, 160, 0), soft, {3, 3});
  Capture capture(PIXEL_NV21, soft);
  ASSERT_EQ(capture.enhance({.lIntensity = 0, .lSharpenIntensity = 20}), POK);
  // Columns 58 and 61 are flat ones just outside the blurred step, so the 7 levels are pure
  // undershoot and overshoot; column 20 is too far from the step to change.
  EXPECT_EQ(capture.output.plane(0).at(58, 50), 60 - 7);
  EXPECT_NEAR(capture.output.plane(0).at(61, 50), 160 + 7, 1);
  EXPECT_EQ(capture.output.plane(0).at(20, 50), 60);
}

TEST(Enhancement, CopiesTheFirstFrameWhenItIsSmallOrNothingIsAsked) {
  // There are two ways to a plain copy: at 98 columns a single frame is copied although an
  // intensity is set, and at 100 columns two frames are given but nothing is asked. The values
  // written back to param tell them apart.
  for (const int width : {98, 100}) {
    const cv::Mat luma = NoisyStep({width, 100}, 50, 150, 9);
    Capture capture(PIXEL_NV21, PIXEL_NV12, luma, width < 100 ? 1 : 2);
    View_Fill(capture.frames[0].plane(1).as<Pixel2>(), {1, 2});
    LowLightParam param{.lIntensity = width < 100 ? 4 : 0};
    ASSERT_EQ(BASE_VNS_Enhancement(&capture.context, &param, &capture.list, &capture.output), POK);
    EXPECT_TRUE(AreNear(LumaOf(capture.output), luma));
    // NV21 and NV12 order the two chroma bytes in opposite ways, so {1, 2} comes out as {2, 1}.
    EXPECT_EQ(capture.output.plane(1).as<Pixel2>().at(40, 49), (Pixel2{2, 1}));
    EXPECT_EQ(param.refImgNum, width < 100 ? 0 : kLowLightChooseReference);
    EXPECT_EQ(param.lImgNum, width < 100 ? 1 : 0);
  }
  EXPECT_EQ(Capture(PIXEL_SP422, PIXEL_YUYV, kDarkScene, 2).enhance({.lIntensity = 0}), PERR_UNSUPPORTED);
}

TEST(Enhancement, RefusesBadBurstsAndUsesUpTheMask) {
  const struct {
    const char* name;
    void (*spoil)(Capture&);
    Result expected = PERR_INVALID_ARG;
  } cases[] = {
      {"no frames", [](Capture& c) { c.list.count = 0; }},
      {"one frame", [](Capture& c) { c.list.count = 1; }},
      {"too many", [](Capture& c) { c.list.count = 13; }},
      {"null frame", [](Capture& c) { c.list.frames[1] = nullptr; }},
      {"null chroma", [](Capture& c) { c.frames[1].pPlane[1] = nullptr; }},
      {"output among the frames", [](Capture& c) { c.list.frames[1] = &c.output; }, PERR_UNSUPPORTED},
      {"mixed formats", [](Capture& c) { c.frames[1].u32Format = PIXEL_NV12; }},
      {"output format", [](Capture& c) { c.output = TestImage(PIXEL_I420, 120, 100); }},
      {"output size", [](Capture& c) { c.output.i32Width -= 2; }},
      {"short pitch", [](Capture& c) { c.output.i32Pitch[1] -= 2; }},
      {"small, into another size", [](Capture& c) { c.frames[0].i32Height = 50; }},
      {"odd width", [](Capture& c) { c.output.i32Width = c.frames[0].i32Width = c.frames[1].i32Width = 119; }},
  };
  for (const auto& [name, spoil, expected] : cases) {
    Capture capture(PIXEL_NV21, kDarkScene);
    // The mask must be gone after a refused call too, so it is filled before the burst is spoiled.
    ASSERT_EQ(LowLight_AllocImage(nullptr, 8, 8, PIXEL_GRAY, capture.context.foreMask), POK);
    spoil(capture);
    EXPECT_EQ(capture.enhance({.lIntensity = 0}), expected) << name;
    EXPECT_TRUE(capture.context.foreMask.empty()) << name;
  }
}

TEST(Enhancement, ReportsEveryFailedAllocation) {
  for (const int method : {0, 1, 2}) {
    Capture capture(method == 2 ? PIXEL_YUYV : PIXEL_NV21, kDarkScene);
    ExpectAllocationFailuresReported([&] {
      // The lambda works on the one capture but builds the parameters anew each time it runs.
      return capture.enhance({.lIntensity = 0,
                              .lLightIntensity = 50,
                              .lReprocMethod_Y = method,
                              .lReprocIntensity_Y = method == 0 ? -1 : 9,
                              .lReprocIntensity_UV = 9,
                              .lSharpenIntensity = 8});
    });
  }
}

}  // namespace
}  // namespace zeph::test
