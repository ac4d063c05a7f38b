/*
 * Checks the steps that look for the subject before the solve: windows around a face, cleaning of
 * the disparity, detection of narrow structures, the subject mask, burnt-out regions and the
 * confidences. Scenes are drawn with a low level for near and a high one for far, and most cases
 * come in pairs on either side of a threshold. Analyse and the fixtures keep each case to the one
 * property that changes.
 */
#include "engine/context/face_rect.h"
#include "refine/common/clean_disparity.h"
#include "refine/common/windows.h"
#include "support/refine_scene.h"

namespace zeph::test {
namespace {

constexpr std::array<int32_t, 8> kRed{170, 2, 110, 130, 170, 6, 110, 110};
using Pixel = std::pair<int, int>;

TEST(Windows, FollowTheFaceWhenItIsTurnedTheRightWay) {
  const Rect face{100, 100, 140, 120};
  // The face is 40 x 20. Code 1 applies the fractions to left, right, top and bottom: 0.25 x 40
  // moves the left edge from 100 to 90, and 1 x 20 moves the bottom from 120 to 140. The other
  // codes hand the same fractions to other sides.
  const std::array<Rect, 4> expanded{{{90, 85, 160, 140}, {70, 90, 180, 125}, {60, 95, 170, 130}, {80, 80, 150, 135}}};
  for (int code = 1; code <= 4; ++code) {
    EXPECT_EQ(ExpandFaceRect(face, code, {0.25f, 0.5f, 0.75f, 1}, 3, {400, 300}).box, expanded[code - 1]) << code;
  }
  const int32_t upright = 1;
  const FaceBoxList faces{&face, &upright, 1};
  EXPECT_EQ(DispRefine_FaceWindow({400, 300}, faces), (Rect{70, 75, 170, 124}));
  // The right edge would be 184, as far out as the left one, but is held at the last column, 179.
  EXPECT_EQ(DispRefine_FaceWindowWide({180, 150}, faces), (Rect{56, 69, 179, 124}));
  // In an upright image this window ignores the face and takes the middle of the image, while the
  // depth camera window still follows it.
  EXPECT_EQ(DispRefine_FaceWindow({300, 400}, faces), (Rect{60, 100, 240, 300}));
  EXPECT_EQ(DispRefine_DepthCamWindow({300, 400}, faces), (Rect{70, 75, 170, 124}));
  EXPECT_EQ(DispRefine_FaceWindowWide({400, 300}, {}), (Rect{80, 45, 320, 255}));
  EXPECT_EQ(DispRefine_DepthCamWindow({402, 300}, {}), (Rect{101, 60, 301, 240}));
}

TEST(CleanDisparity, RemovesSpecklesAndFillsWideHoles) {
  cv::Mat1b map(40, 90, 100);
  // At a distance of 11 levels, the island of 64 pixels is removed and the one of 65 stays. The
  // third is small too, but differs by 10, which still counts as part of its surroundings.
  map(cv::Rect(2, 2, 8, 8)) = 89;
  map(cv::Rect(12, 2, 13, 5)) = 89;
  map(cv::Rect(30, 2, 4, 4)) = 90;
  ASSERT_EQ(DispRefine_RemoveSpeckles(AsView(map), 10), POK);
  EXPECT_EQ(cv::countNonZero(map == 0), 64);
  EXPECT_EQ(map(2, 2), 0);

  // Both ways fill the left hole and the narrow band with 100. The band of 255 is replaced as
  // well, by the 100 on its left along rows, or by the farther 180 when its whole region is
  // considered.
  for (const auto& [filling, expected] : {std::pair{HoleFilling::kAlongRows, 100}, {HoleFilling::kByRegion, 180}}) {
    map = 100;
    map.colRange(0, 15) = 0;
    map.colRange(25, 37) = 200;  // too narrow to stay
    map.colRange(45, 60) = 255;
    map.colRange(60, 90) = 180;
    ASSERT_EQ(DispRefine_CleanDisparity(nullptr, AsView(map), 51, filling), POK);
    EXPECT_TRUE(AreNear(map.colRange(0, 45), cv::Mat1b(40, 45, 100)));
    EXPECT_TRUE(AreNear(map.colRange(45, 60), cv::Mat1b(40, 15, expected)));
  }
}

NarrowFlags Analyse(const RefineFixture& scene) {
  // The flags start as true, so a call that left them untouched would fail the tests expecting
  // false.
  NarrowFlags flags{true, true};
  EXPECT_EQ(DispRefine_AnalyseSubject(nullptr, scene.maps(), scene.scene(), flags), POK);
  return flags;
}

TEST(AnalyseSubject, FlagsSixToTenFingersOnTheSubject) {
  for (const int fingers : {5, 6, 10, 11}) {
    RefineFixture scene({640, 400}, 200);
    scene.disparity.rowRange(190, 400) = 40;
    // The fingers stand on the near area from row 190, 25 columns apart.
    for (int i = 0; i < fingers; ++i) scene.disparity(cv::Rect(190 + 25 * i, 110, 8, 80)) = 40;
    EXPECT_EQ(Analyse(scene), (NarrowFlags{fingers == 6 || fingers == 10, false})) << fingers;
    scene.bodies.resize(1);
    EXPECT_FALSE(Analyse(scene).any());
  }
}

TEST(AnalyseSubject, FlagsFourToSixTwigsAlongTheUpperEdge) {
  const auto withTwigs = [](int twigs, int width, int quarterTurns) {
    RefineFixture scene({640, 400}, 200);
    scene.disparity.rowRange(360, 400) = 40;
    for (int i = 0; i < twigs; ++i) scene.disparity(cv::Rect(185 + 30 * i, 0, width, 100)) = 40;
    // The rotation codes of OpenCV start at 0 for a quarter turn clockwise, hence the minus one.
    // The copy keeps source and target apart.
    if (quarterTurns > 0) cv::rotate(scene.disparity.clone(), scene.disparity, quarterTurns - 1);
    scene.degree = 90 * quarterTurns;
    return scene;
  };
  for (const int twigs : {3, 4, 6, 7}) {
    for (int turns = 0; turns < 4; ++turns) {
      EXPECT_EQ(Analyse(withTwigs(twigs, 6, turns)).top, twigs == 4 || twigs == 6) << twigs << " " << turns;
    }
  }
  RefineFixture scene = withTwigs(4, 3, 0);  // 180 pixels each, against 185, or 118 in low light
  EXPECT_FALSE(Analyse(scene).top);
  scene.lowLight = true;
  EXPECT_TRUE(Analyse(scene).top);
  // Low light stays on from here, where four twigs are known to be flagged, so each missing flag
  // is due to the mask, the angle or the second face alone.
  scene.person.colRange(180, 200) = 1;
  EXPECT_FALSE(Analyse(scene).top);
  scene.person = 0;
  scene.degree = 45;
  EXPECT_FALSE(Analyse(scene).top);
  scene.degree = 0;
  scene.faces.resize(2);
  EXPECT_FALSE(Analyse(scene).top);
}

TEST(SubjectMask, CutsStrayNearLevelsAndKeepsThinRedStructuresNear) {
  for (const int bodies : {0, 1}) {
    RefineFixture scene({400, 300}, 200);
    scene.bodies.resize(bodies);
    scene.marks = 9;
    scene.disparity.rowRange(250, 300) = 40;
    scene.disparity(0, 0) = scene.sideA(0, 0) = 34;
    scene.disparity(0, 1) = 35;
    scene.bgr(cv::Rect(120, 100, 60, 3)) = cv::Vec3b(20, 20, 220);
    scene.bgr(cv::Rect(220, 100, 9, 9)) = cv::Vec3b(20, 20, 220);
    scene.sideA(cv::Rect(120, 99, 20, 1)) = 50;
    scene.disparity(101, 160) = 45;
    ASSERT_EQ(DispRefine_BuildSubjectMask(nullptr, scene.maps(), scene.scene(), kRed), POK);

    EXPECT_EQ(scene.at(0, 0), Pixel(0, 1));
    EXPECT_EQ(scene.sideA(0, 0), 0);
    EXPECT_EQ(scene.at(1, 0), Pixel(35, scene.kConfidence));
    // The red strip of 60 x 3 is marked with one pixel more on each side, and the 9 x 9 square is
    // too thick. A body clears the marks, including the 9 set before.
    EXPECT_EQ(cv::countNonZero(scene.marks), bodies ? 0 : 62 * 5);
    if (bodies) continue;
    EXPECT_EQ(scene.marks(101, 130), 126);
    // On the strip, the near 50 of sideA replaces the far value, and a near value of its own is
    // kept with full confidence. Where neither is near, the far value stays but is hardly trusted.
    EXPECT_EQ(scene.at(130, 101), Pixel(50, 16384));
    EXPECT_EQ(scene.at(160, 101), Pixel(45, 16384));
    EXPECT_EQ(scene.at(170, 101), Pixel(200, 1));
  }
}

TEST(SubjectMask, TrustsThinNearPartsWhereThereIsTexture) {
  RefineFixture scene({400, 300}, 200);
  scene.disparity.rowRange(145, 300) = 40;
  cv::line(scene.disparity, {190, 150}, {230, 90}, 40, 9);
  scene.disparity.copyTo(scene.sideA);
  // Both holes lie on the thin line and sideA still holds 40 for them. The first is filled, while
  // the second stays empty because of its sideB of 12, although it is marked.
  scene.disparity(120, 210) = scene.disparity(117, 212) = 0;
  scene.sideB(117, 212) = 12;
  scene.disparity(105, 220) = 200;
  ASSERT_EQ(DispRefine_BuildSubjectMask(nullptr, scene.maps(), scene.scene(), kRed), POK);
  EXPECT_EQ(scene.marks(117, 212), 252);
  EXPECT_EQ(scene.marks(200, 200), 0);
  EXPECT_EQ(scene.at(210, 120), Pixel(40, 16384));
  EXPECT_EQ(scene.at(212, 117), Pixel(0, scene.kConfidence));
  EXPECT_EQ(scene.at(220, 105), Pixel(200, 1));
}

TEST(FilterRegions, PushesUnreliableBurntOutRegionsBack) {
  RefineFixture scene({200, 100}, 200);
  scene.disparity.rowRange(50, 100) = 40;
  const auto burn = [&](cv::Point corner, uint8_t gray, int pixels, uint8_t level) {
    scene.gray(cv::Rect(corner, cv::Size(10, 10))) = gray;
    for (int i = 0; i < pixels; ++i) scene.disparity(corner + cv::Point(i % 10, i / 10)) = level;
  };
  // Each square has 100 pixels. Above 250, 6 near pixels push it back to 200 while 4 do not, and
  // 21 empty ones remove its confidence while 19 do not.
  burn({10, 10}, 251, 6, 40);
  burn({40, 10}, 251, 4, 40);
  burn({70, 10}, 250, 50, 40);
  burn({100, 10}, 255, 19, 0);
  burn({10, 70}, 255, 21, 0);
  ASSERT_EQ(DispRefine_FilterRegions(nullptr, scene.maps(), AsView(scene.gray), kSaturatedGray), POK);
  EXPECT_EQ(scene.at(10, 10), Pixel(200, 1024));
  EXPECT_EQ(scene.at(19, 19), Pixel(200, scene.kConfidence / 4));
  EXPECT_EQ(scene.at(19, 79), Pixel(0, 0));
  EXPECT_EQ(cv::countNonZero(scene.confidence != scene.kConfidence), 200);
}

TEST(Confidence, FadesInTheCornersUnlessAFaceIsLarge) {
  const auto attenuated = [](cv::Size size, int faceSide, bool onlyForSmallFaces) {
    cv::Mat1i confidence(size, 10000);
    const Rect face{0, 0, faceSide, 1};
    DispRefine_AttenuateCorners(AsView<int32_t>(confidence), {&face, nullptr, faceSide > 0}, onlyForSmallFaces);
    return confidence;
  };
  const cv::Mat1i landscape = attenuated({200, 120}, 30, true);
  EXPECT_EQ(landscape(60, 0), 10000);
  EXPECT_EQ(landscape(45, 0), 7500);  // 225 beyond the circle, of 900
  // This corner is far more than 900 beyond the circle, and the fading stops at 1 instead of 0.
  EXPECT_EQ(landscape(119, 199), 1);
  EXPECT_TRUE(AreNear(attenuated({120, 200}, 0, false), landscape.t()));
  // Nothing fades with a face of 40, with no face when small faces are required, or in an almost
  // square map.
  for (const cv::Mat& same :
       {attenuated({200, 120}, 40, true), attenuated({200, 120}, 0, true), attenuated({121, 120}, 0, false)}) {
    EXPECT_EQ(cv::countNonZero(same != 10000), 0);
  }

  // A zero becomes 1, while a negative weight passes unchanged.
  cv::Mat1i weights = (cv::Mat1i(1, 3) << 0, -4, 7);
  DispRefine_FixZeroWeights(AsView<int32_t>(weights));
  EXPECT_TRUE(AreNear(weights, (cv::Mat1i(1, 3) << 1, -4, 7)));
}

}  // namespace
}  // namespace zeph::test
