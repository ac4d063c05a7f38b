#include "api/refocus/spin_zoom.h"

#include <opencv2/imgproc.hpp>

#include "support/handle.h"
#include "support/platform_hooks.h"
#include "support/stored_picture.h"

namespace zeph::test {
namespace {

constexpr Size kSize{320, 240};

Result Render(StoredPicture& picture, int32_t effect, int32_t level, TestImage& out) {
  const Handle handle(ZEPH_MODE_REFOCUS);
  RETURN_IF_FAILED(VLM_ZEPH_SetVozirevEffectMode(handle, effect));
  VLM_ZEPH_SetVozirevEffectIntensity(handle, level);
  const DisparityData data = picture.data();
  const VozirevParam param = picture.focusOnSubject(70);
  const Result result = VLM_ZEPH_Process(handle, &data, &picture.source, &param, &out);
  EXPECT_FALSE(handle->hEffectEngine);
  return result;
}

TEST(SpinZoom, TheCurvesStepDownBetweenBands) {
  for (const auto& [level, degrees, size] :
       {std::tuple{14, 0.91, 75}, {15, 0.705, 66}, {70, 2.66, 205}, {130, 3.3, 294}}) {
    EXPECT_NEAR(ZEPH_SpinStrengthCurve(level), degrees, 1e-6);
    EXPECT_EQ(static_cast<int>(ZEPH_ZoomSizeCurve(level)), size);
  }
}

TEST(SpinZoom, AFaceInFocusKeepsTheRefocusedSubject) {
  StoredPicture picture(kSize);
  TestImage plain(PIXEL_NV21, 320, 240), out(PIXEL_NV21, 320, 240);
  picture.faces = {{26, 17, 54, 58}};
  ASSERT_EQ(Render(picture, ZEPH_EFFECT_SPIN, 0, plain), POK);
  const cv::Rect core = StoredPicture::CoreIn(kSize) & cv::Rect(115, 75, 90, 90);
  for (const int32_t effect : {ZEPH_EFFECT_SPIN, ZEPH_EFFECT_ZOOM}) {
    const LogCapture log;
    VLM_ZEPH_SetLogLevel(1);
    ASSERT_EQ(Render(picture, effect, 70, out), POK);
    VLM_ZEPH_SetLogLevel(0);
    EXPECT_EQ(log.count("Blur Capture, begin"), 1);
    EXPECT_TRUE(AreNear(AsCvMat(out.plane(0))(core), AsCvMat(plain.plane(0))(core)));
    EXPECT_FALSE(AreEqual(out, plain));
  }
}

/// Depth is not looked at: a disc of a quarter of the shorter side about the focus keeps the source, and the subject's
/// top beyond it smears like the background.
TEST(SpinZoom, WithoutAFaceTheWholeSourceIsSmeared) {
  StoredPicture picture(kSize);
  TestImage out(PIXEL_NV12, 320, 240), packed(PIXEL_BGR24, 320, 240);
  ASSERT_EQ(Render(picture, ZEPH_EFFECT_ZOOM, 70, out), POK);
  const Point focus = picture.focusOnSubject(70).ptFocus;
  const int sharpRadius = kSize.height / 4;
  cv::Mat disc = cv::Mat::zeros(kSize.height, kSize.width, CV_8U);
  cv::circle(disc, {focus.x, focus.y}, sharpRadius, 255, cv::FILLED);
  cv::Mat outside;
  cv::bitwise_not(disc, outside);
  const cv::Mat changed = AsCvMat(out.plane(0)) != AsCvMat(picture.source.plane(0));
  EXPECT_EQ(cv::countNonZero(changed & disc), 0);
  EXPECT_GT(cv::countNonZero(changed & outside), 0.9 * cv::countNonZero(outside));

  const cv::Rect subjectTop = StoredPicture::SubjectIn(kSize) & cv::Rect(focus.x - 20, 0, 40, focus.y - 80);
  const cv::Rect corner(0, 0, 40, 40);
  EXPECT_LT(TextureOf(out, subjectTop), TextureOf(picture.source, subjectTop) / 3);
  EXPECT_LT(TextureOf(out, corner), TextureOf(picture.source, corner) / 3);
  EXPECT_EQ(Render(picture, ZEPH_EFFECT_ZOOM, 70, packed), PERR_UNSUPPORTED);
  EXPECT_EQ(Render(picture, ZEPH_EFFECT_ZOOM + ZEPH_EFFECT_ART_BOKEH, 70, out), PERR_UNSUPPORTED);
}

}  // namespace
}  // namespace zeph::test
