/*
 * Follows one bright lamp through the streak effects and the frame sequences. The lamp is the only
 * light in a black picture, so the bounding box of pixels above 127 tells where it went and how
 * far it was drawn out. Sequences are configured, optionally given a guide, prepared, and then
 * asked for single frames over a base picture.
 */
#include <opencv2/imgproc.hpp>

#include "effects/effect_scene.h"

namespace zeph::test {
namespace {

constexpr Point kCentre{40, 40};

/// A lamp of 3 x 3 pixels at (70, 40), 30 from the centre.
EffectScene LampScene(uint32_t format = PIXEL_NV21) {
  const int bytes = format == PIXEL_NV21 ? 1 : 3;
  return {{101, 81},
          [=](int x, int y) { return std::abs(x / bytes - 70) <= 1 && std::abs(y - 40) <= 1 ? 255 : 0; },
          format};
}

cv::Rect LitArea(const TestImage& image) {
  cv::Mat first = AsCvMat(image.plane(0));
  // A packed plane is one row of bytes per line. Reshaping to three channels makes columns count
  // pixels again, so one set of expected boxes serves both formats.
  if (image.u32Format != PIXEL_NV21) cv::extractChannel(first.reshape(3), first, 0);
  return cv::boundingRect(first > 127);
}

TEST(Streaks, DrawALampOutAlongALineOrAnArc) {
  for (const uint32_t format : {PIXEL_NV21, PIXEL_RGB24}) {
    const EffectScene scene = LampScene(format);
    scene.cutSubject({0, 0, 8, 8});
    ASSERT_EQ(scene.render(kLsLinearStreak, LinearStreakParam{0, 10}), POK);
    // The lamp covers columns 69 to 71. Ten pixels to either side give 59 to 81, which is 23
    // columns.
    EXPECT_EQ(LitArea(scene.result), cv::Rect(59, 39, 23, 3));
    ASSERT_EQ(scene.render(kLsSpinStreak, SpinParam{kCentre, 30}), POK);
    // At 30 pixels from the centre, 30 degrees each way rise by 30 * sin(30) = 15.
    EXPECT_NEAR(LitArea(scene.result).height, 2 * 15 + 3, 2);
    ASSERT_EQ(scene.render(kLsSpinStreak, SpinParam{kCentre, 0}), POK);
    EXPECT_TRUE(AreEqual(scene.result, scene.source));
    EXPECT_EQ(scene.render(kLsLinearStreak, LinearStreakParam{0, 41}), PERR_INVALID_ARG);
  }
}

template <typename Param>
cv::Point LampInFrame(int32_t type, const Param& param, int32_t index, const PlaneImage* guide = nullptr) {
  const EffectScene scene = LampScene(), base({101, 81}, [](int, int) { return 20; });
  const Owned<LsEffect> effect = LsEffect_Create(type);
  EXPECT_EQ(effect->SetEffectParam(&param), POK);
  if (guide) {
    EXPECT_EQ(effect->SetGuideImage(&scene.source, guide), POK);
  }
  EXPECT_EQ(effect->PrepareEffect(&scene.source, &scene.mask, 100), POK);
  // Frames count from 0, so the frame count itself is the first index out of range.
  EXPECT_EQ(effect->RenderFrame(&scene.source, &scene.mask, param.frameCount, &base.source, &scene.result),
            PERR_BAD_STATE);
  EXPECT_EQ(effect->RenderFrame(&scene.source, &scene.mask, index, &base.source, &scene.result), POK);
  EXPECT_EQ(scene.result.plane(0).at(10, 10), 20) << "darker samples leave the base";
  const cv::Rect lit = LitArea(scene.result);
  // The box's lower right corner is exclusive, hence the 1 taken off. With nothing lit the box is
  // empty and x comes out no greater than 0.
  return (lit.tl() + lit.br() - cv::Point(1, 1)) / 2;
}

TEST(Sequences, EachFrameMovesTheLampOneStepFurther) {
  // Frame 0 has already moved one step, so index 2 means three steps: 70 + 3 * 5 = 85.
  EXPECT_EQ(LampInFrame(kLsShiftSequence, ShiftParam{0, 5, 4}, 2), cv::Point(85, 40));
  EXPECT_EQ(LampInFrame(kLsShiftSequence, ShiftParam{90, 5, 4}, 1), cv::Point(70, 30));
  // Two steps of 45 degrees turn the lamp from the right of the centre to straight above it;
  // positive angles go anticlockwise.
  EXPECT_EQ(LampInFrame(kLsRotateZoomSequence, RotateZoomParam{kCentre, 45, 2, 4}, 1),
            cv::Point(40, 7));  // 30 * 1.05^2
  EXPECT_EQ(LampInFrame(kLsSpiralSequence, SpiralParam{kCentre, 45, 0, 4}, 1), cv::Point(40, 10));
  EXPECT_EQ(LampInFrame(kLsSpiralSequence, SpiralParam{kCentre, -90, -0.0637f, 4}, 0), cv::Point(40, 60));  // 10 nearer

  const TestImage guide(PIXEL_GRAY, 50, 40);
  View_Fill(guide.plane(0), 0);
  EXPECT_LE(LampInFrame(kLsShiftSequence, ShiftParam{0, 5, 4}, 2, &guide).x, 0) << "the guide admits nothing";
}

}  // namespace
}  // namespace zeph::test
