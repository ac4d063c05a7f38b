/*
 * Renders the radial and line blurs on synthetic pictures and compares the result with geometry
 * worked out by hand. Each picture is chosen so that one motion leaves it nearly unchanged, or so
 * that a smear's length follows from the distance to the centre. A scene can be rendered
 * repeatedly: every render builds a new effect and overwrites the result, while cuts in the mask
 * accumulate.
 */
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "effects/effect_scene.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr Size kSize{241, 201};
constexpr Point kCentre{120, 100};

// The value depends on the distance from the centre alone, so turning about it changes nothing.
// Rays depends on the angle alone, so scaling about the centre changes nothing.
int Rings(int x, int y) { return 128 + 100 * std::sin(std::hypot(x - kCentre.x, y - kCentre.y) / 8); }
int Rays(int x, int y) { return 128 + 100 * std::sin(12 * std::atan2(y - kCentre.y, x - kCentre.x)); }

TEST(Blurs, SpinKeepsRingsAndZoomKeepsRays) {
  const Rect farCorner{10, 10, 50, 50};
  // The capture types receive these same objects, though elsewhere they take a plain SpinParam or
  // ZoomParam. That relies on the centre and strength coming first in the larger parameter.
  const SpinEffectParam spin{{kCentre, 12}, 1};
  const ZoomEffectParam zoom{{kCentre, 50}, 0};
  const EffectScene rings(kSize, Rings), rays(kSize, Rays);
  for (const int32_t type :
       {kLsSpinBlurCapture, kLsSpinBlurEffect, kLsSpinBlurByLevel, kLsZoomBlurCapture, kLsZoomBlurEffect}) {
    const bool spins = type != kLsZoomBlurCapture && type != kLsZoomBlurEffect;
    for (const EffectScene* scene : {&rings, &rays}) {
      ASSERT_EQ(spins ? scene->render(type, spin) : scene->render(type, zoom), POK);
      EXPECT_TRUE(scene->result.paddingIntact());
    }
    EXPECT_LT((spins ? rings : rays).change(farCorner), 35) << type;
    EXPECT_GT((spins ? rays : rings).change(farCorner), 65) << type;
  }
}

TEST(Blurs, ADotSmearsByThePredictedLength) {
  const EffectScene scene(kSize,
                          [](int x, int y) { return std::abs(x - 210) <= 1 && std::abs(y - 100) <= 1 ? 255 : 0; });
  // Chroma has half the resolution, so (105, 50) is the colour of the dot at (210, 100).
  scene.source.plane(1).as<Pixel2>().at(105, 50) = {255, 0};
  const auto trail = [&] { return cv::boundingRect(AsCvMat(scene.result.plane(0)).clone()); };

  // 370 acts as 10 degrees after a full turn. The arc is 90 * 0.1745 = 15.7 pixels to either side,
  // plus the dot's 3 rows.
  ASSERT_EQ(scene.render(kLsSpinBlurCapture, SpinParam{kCentre, 370}), POK);  // 90 pixels out, 10 degrees each way
  EXPECT_NEAR(trail().height, 2 * 15.7 + 3, 2);
  const Pixel2 tinted = scene.result.plane(1).as<Pixel2>().at(104, 52);
  EXPECT_TRUE(tinted[0] >= 128 && tinted[1] <= 128);

  // The dot's right edge at 211 lies 41 beyond the radius of 50. 106.9 is half the picture's
  // diagonal, 156.9, less that 50, so the end is expected near 170 + 63.6 = 233.6.
  ASSERT_EQ(scene.render(kLsZoomBlurEffect, ZoomEffectParam{{kCentre, 30}, 0}), POK);
  EXPECT_NEAR(trail().br().x, 120 + 50 + 41 / (1 - 38 / 106.9),
              2);  // where (8 + 30) / 106.9 of the way beyond 50 reaches it
  // The left edge stays at the dot's own first column, since this zoom smears outwards only.
  EXPECT_EQ(trail().x, 209);
  EXPECT_GT(scene.result.plane(1).as<Pixel2>().at(108, 50)[0], 128);

  ASSERT_EQ(scene.render(kLsSpinBlurEffect, SpinEffectParam{{kCentre, 180}, 1}), POK);
  EXPECT_TRUE(AreNear(AsCvMat(scene.result.plane(0)), AsCvMat(scene.source.plane(0))));
}

TEST(Blurs, TheSubjectStaysExactAndDoesNotBleedIntoAZoom) {
  const Rect subject{95, 75, 145, 125}, speck{20, 20, 30, 30};
  const EffectScene scene(kSize, [&](int x, int y) {
    // The subject has its top bit set and so is at least 128, while from column 145 on everything
    // is 10. One bright sample leaking to the right would show.
    return x >= 95 && x < 145 && y >= 75 && y < 125 ? Noise(x, y) | 128 : x < 40 ? Noise(x, y) : 10;
  });
  scene.cutSubject(subject);
  scene.cutSubject(speck);
  ASSERT_EQ(scene.render(kLsSpinBlurCapture, SpinParam{kCentre, 20}), POK);
  EXPECT_EQ(scene.change(subject), 0);

  ASSERT_EQ(scene.render(kLsZoomBlurCapture, ZoomParam{kCentre, INT32_MAX}), POK);
  EXPECT_EQ(scene.change({102, 82, 138, 118}), 0);
  EXPECT_EQ(scene.change({153, 0, 241, 201}), 0);
  EXPECT_GT(scene.change({23, 23, 27, 27}), 50) << "only one region is the subject";
  // The speck is dropped as a subject, yet the caller's mask must not be altered.
  EXPECT_EQ(scene.mask.plane(0).at(25, 25), 0);
}

TEST(Blurs, TwoFacesAreProtectedButADegenerateOneProtectsNothing) {
  const EffectScene scene(kSize, Noise);
  const LsFace faces[] = {{kLsHeadUp, {30, 40, 50, 60}, 0}, {kLsHeadUp, {200, 150, 200, 150}, 0}};
  for (const bool spins : {true, false}) {
    ASSERT_EQ(spins ? scene.render(kLsSpinBlurEffect, SpinEffectParam{{kCentre, 8}, 1}, faces)
                    : scene.render(kLsZoomBlurEffect, ZoomEffectParam{{kCentre, 30}, 0}, faces),
              POK);
    // The box reaches 11 rows above and below the face, so the protected area is taller than the
    // face itself.
    EXPECT_EQ(scene.change({36, 29, 44, 71}), 0);
    EXPECT_GT(scene.change({195, 145, 205, 155}), 50);
  }
}

TEST(Blurs, LinesAverageOnlyTheMaskedArea) {
  // Stripes of 4 rows alternate between 0 and 100, so a long vertical average is about 50. The
  // bright columns are cut out of the mask with 4 pixels to spare on both sides.
  const EffectScene scene(kSize, [](int x, int y) { return x >= 100 && x < 140 ? 250 : y / 4 % 2 * 100; });
  View_Fill(scene.mask.plane(0), 255);
  scene.cutSubject({96, 0, 144, 201});
  for (const int32_t type : {kLsLineBlur, kLsHalfSizeLineBlur}) {
    ASSERT_EQ(scene.render(type, LineBlurParam{100, 90}), POK);
    EXPECT_NEAR(scene.result.plane(0).at(50, 100), 50, 8);
    EXPECT_LE(scene.change({100, 0, 140, 201}), 1);
    ASSERT_EQ(scene.render(type, LineBlurParam{100, 0}), POK);
    // Rows 1 and 2 lie within the first black stripe, so a horizontal blur has only zeros to
    // average unless the bright columns get in.
    EXPECT_LE(scene.change({0, 1, 96, 3}), 1) << "the bright subject leaked";
    ASSERT_EQ(scene.render(type, LineBlurParam{0, 0}), POK);
    EXPECT_TRUE(AreEqual(scene.result, scene.source));
    EXPECT_EQ(scene.render(type, LineBlurParam{10, 45}), PERR_INVALID_ARG);
  }
}

TEST(Blurs, EveryFailedAllocationIsReportedOrHarmless) {
  // Two scenes with the same content: one is rendered undisturbed, the other while allocations
  // fail. A success must therefore match the undisturbed picture, not merely return POK.
  const EffectScene scene({33, 25}, Noise), reference({33, 25}, Noise);
  const auto render = [](const EffectScene& on, int32_t type) {
    if (type == kLsZoomBlurCapture)
      return on.render(type, ZoomParam{{9, 9}, 20}, std::array{LsFace{1, {5, 5, 9, 9}, 1}});
    return type == kLsHalfSizeLineBlur ? on.render(type, LineBlurParam{100, 0})
                                       : on.render(type, SpinParam{{9, 9}, 20});
  };
  for (const int32_t type : {kLsSpinStreak, kLsSpinBlurCapture, kLsZoomBlurCapture, kLsHalfSizeLineBlur}) {
    ASSERT_EQ(render(reference, type), POK);
    ExpectAllocationFailuresSurvived([&] {
      const Result result = render(scene, type);
      EXPECT_TRUE(result == PERR_NO_MEMORY || (result == POK && AreEqual(scene.result, reference.result))) << type;
      return result;
    });
  }
}

}  // namespace
}  // namespace zeph::test
