/*
 * Checks how the person mask corrects the disparity and its confidence. Most tests start from
 * Portrait, a near person at 60 before a background at 200, damage single spots of the maps, run
 * one step and read the spots back as pairs of disparity and confidence. The full portrait step
 * comes first, then its gap filling and edge refinement alone, the grid limited to the person,
 * people at different depths, and the filling around hands.
 */
#include "refine/portrait/portrait.h"

#include "support/refine_scene.h"

namespace zeph::test {
namespace {

using Pixel = std::pair<int, int>;

RefineFixture Portrait() {
  RefineFixture scene({320, 240}, 200);
  scene.addPerson({100, 40, 220, 240}, {130, 50, 190, 110}, 60);
  return scene;
}

void Slit(RefineFixture& scene, cv::Rect slit) { scene.person(slit) = 0; }

TEST(PortraitMask, FillsGapsAndDistrustsSpill) {
  RefineFixture scene = Portrait();
  Slit(scene, {150, 190, 8, 40});
  scene.disparity(cv::Rect(97, 200, 3, 30)) = 60;    // a thin spill
  scene.disparity(cv::Rect(220, 200, 20, 30)) = 60;  // and a wide one
  scene.person(cv::Rect(97, 200, 3, 30)) = 32;
  scene.sideB.rowRange(210, 240) = 6;
  ASSERT_EQ(DispRefine_ApplyPortraitMask(TaskPool_CreateOwned(4).get(), scene.maps(), scene.scene(), true), POK);
  // The gap in the mask takes the background level with full confidence. Spilled pixels keep their
  // level and lose confidence instead: the thin strip by its mask value of 32, the wide one where
  // sideB is 6, but not above row 210.
  EXPECT_EQ(scene.at(154, 205), Pixel(200, 16384));
  EXPECT_EQ(scene.at(98, 220).second, scene.kConfidence * 32 / 128);
  EXPECT_EQ(scene.at(230, 220), Pixel(60, scene.kConfidence * 2 / 8));
  EXPECT_EQ(scene.at(230, 205), Pixel(60, scene.kConfidence));
  EXPECT_EQ(scene.at(20, 20), Pixel(200, scene.kConfidence));
}

TEST(PortraitMask, GapsRunAcrossTheBodyAndSpareTheHands) {
  RefineFixture scene({120, 100}, 60);
  scene.person = 255;
  scene.faces = {{0, 0, 10, 10}};
  Slit(scene, {30, 20, 6, 6});
  scene.person(22, 32) = 48;
  scene.disparity(24, 33) = 150;
  Slit(scene, {80, 60, 6, 6});
  scene.hands = {{75, 55, 90, 70}};
  Slit(scene, {0, 0, 120, 1});
  const cv::Mat1b spill(scene.gray.size(), kSpillNone), input = scene.disparity.clone();
  // Only the disparity is restored for each call. The confidence stays as the previous call left
  // it.
  const auto fill = [&](int orientation, int subjectFar) {
    input.copyTo(scene.disparity);
    scene.orientations[0] = orientation;
    EXPECT_EQ(DispRefine_FillMaskGaps(nullptr, scene.maps(), scene.scene(), AsView(spill), subjectFar, 200), POK);
  };
  fill(1, 80);
  EXPECT_EQ(scene.at(30, 20), Pixel(120, 512));
  // With orientation 1 the gap is filled along rows, so row 24 takes the 150 at x = 33. With
  // orientation 2 below, column 33 takes it instead, up to row 20.
  EXPECT_EQ(scene.at(30, 24), Pixel(150, 16384));
  EXPECT_EQ(scene.at(82, 62), Pixel(60, scene.kConfidence));
  fill(4, 400);
  // A far limit of 400 leads past the range of a byte, so the value stops at 255.
  EXPECT_EQ(scene.at(30, 20), Pixel(255, 512));
  fill(2, 80);  // the gap in the top row is filled first, and then anchors its column
  EXPECT_EQ(scene.at(32, 22), Pixel(120, 8192));
  EXPECT_EQ(scene.at(33, 20), Pixel(150, 16384));
  fill(0, 80);
  EXPECT_TRUE(AreNear(scene.disparity, input));
}

TEST(PortraitMask, EdgeRefinementFillsHolesAndPushesOutliersBack) {
  const auto refined = [](cv::Rect spilled, SpillClass kind) {
    RefineFixture scene = Portrait();
    for (const int x : {40, 50, 150, 160}) scene.disparity(100, x) = 0;
    scene.sideA(100, 40) = 180;
    scene.sideA(100, 150) = 70;
    scene.sideB = 11;
    for (const int x : {40, 50, 60}) scene.disparity(150, x) = 60;
    scene.chroma(150, 40) = {180, 70};
    scene.chroma(150, 50) = {180, 180};
    scene.sideB(150, 60) = 12;
    cv::Mat1b spill(scene.gray.size(), kSpillNone);
    spill(spilled) = kind;
    EXPECT_EQ(DispRefine_RefineMaskEdgeColour(nullptr, scene.maps(), scene.scene(), AsView(spill), {0, 0, 200, 200}),
              POK);
    return scene;
  };
  const RefineFixture scene = refined({0, 0, 40, 20}, kSpillApartWide);
  // A hole takes the value of sideA where there is one. Without it, the hole takes the level of
  // its side, 200 for the background and 60 for the person, with a lower confidence. Near values
  // on the background go back to 200, with a confidence that depends on their chroma.
  EXPECT_EQ(scene.at(40, 100), Pixel(180, 4096));
  EXPECT_EQ(scene.at(50, 100), Pixel(200, 1024));
  EXPECT_EQ(scene.at(150, 100), Pixel(70, 4096));
  EXPECT_EQ(scene.at(160, 100), Pixel(60, 1024));
  EXPECT_EQ(scene.at(40, 150), Pixel(200, 2048));
  EXPECT_EQ(scene.at(50, 150), Pixel(200, 4096));
  // Four holes and two outliers are changed. The third outlier, at x = 60, is left alone because
  // its sideB is 12 instead of 11.
  EXPECT_EQ(cv::countNonZero(scene.confidence != scene.kConfidence), 6);
  EXPECT_EQ(refined({190, 0, 41, 20}, kSpillApartWide).disparity(100, 40), 0);
  EXPECT_EQ(refined({0, 0, 200, 20}, kSpillJoinedThin).disparity(100, 40), 0);

  for (const auto& [luma, expected] : {std::pair{0, 453}, {128, 1376}, {255, 2088}}) {
    int marked = 0;
    for (int i = 0; i < 128 * 128; ++i)
      marked += ChromaClassTable_IsMarked(luma, {uint8_t(i % 128 * 2), uint8_t(i / 128 * 2)});
    // The loop takes the even values of both chroma channels, 128 x 128 pairs for each luma.
    EXPECT_EQ(marked, expected);
  }
}

TEST(PersonGrid, SmoothsOnlyThePersonAndOnlyWithinTheRange) {
  const auto refined = [](uint8_t level, PercentileRange range, bool pullNear) {
    RefineFixture scene = Portrait();
    scene.disparity.setTo(level, scene.person);
    scene.disparity(150, 150) = 0;
    scene.disparity(150, 170) = 120;
    cv::resize(scene.chroma.clone(), scene.chroma, {160, 120});
    EXPECT_EQ(DispRefine_RefineOnPersonGrid(nullptr, scene.maps(), scene.scene(), range, pullNear, true), POK);
    // The person covers 120 x 200 pixels. The rest must still be exactly 200, so nothing leaks
    // across the mask.
    EXPECT_EQ(cv::countNonZero(scene.disparity == 200), 320 * 240 - 120 * 200);
    return Pixel(scene.disparity(150, 150), scene.disparity(150, 170));
  };
  EXPECT_EQ(refined(60, {55, 65}, false), Pixel(60, 60));
  // A level of 60 lies outside the range from 61 to 65, so even the hole stays, unless pullNear is
  // set.
  EXPECT_EQ(refined(60, {61, 65}, false), Pixel(0, 120));
  EXPECT_EQ(refined(60, {61, 65}, true), Pixel(53, 53));
  // The pulled value ends at 1, as 0 would mark a hole.
  EXPECT_EQ(refined(3, {1, 65}, true), Pixel(1, 1));
}

TEST(PortraitMask, PeopleAtDifferentDepthsKeepThem) {
  RefineFixture scene({320, 240}, 220);
  scene.addPerson({20, 40, 120, 240}, {40, -50, 100, 110}, 60);
  scene.addPerson({200, 40, 300, 240}, {220, 50, 280, 110}, 65);
  scene.disparity.rowRange(0, 40) = 0;
  EXPECT_TRUE(DispRefine_CheckFaceDepths(scene.maps().disparity, scene.scene().faces, 51).agree);
  scene.disparity.setTo(120, scene.disparity == 65);
  EXPECT_FALSE(DispRefine_CheckFaceDepths(scene.maps().disparity, scene.scene().faces, 51).agree);

  scene.disparity(150, 70) = 0;
  scene.sideA(150, 70) = 70;
  scene.disparity(150, 250) = 250;
  ASSERT_EQ(DispRefine_ApplyPortraitMask(nullptr, scene.maps(), scene.scene(), false), POK);
  // Each person is repaired towards their own level, 60 or 120. The hole gets a confidence of
  // 4096, while the replaced outlier is left with 1.
  EXPECT_NEAR(scene.disparity(150, 70), 60, 1);
  EXPECT_NEAR(scene.disparity(150, 250), 120, 1);
  EXPECT_EQ(scene.confidence(150, 70), 4096);
  EXPECT_EQ(scene.confidence(150, 250), 1);
}

TEST(HandFill, SortsTheRectangleOfAHandThatBelongsToThePerson) {
  const auto filled = [](int strayRows, bool withDisparities) {
    RefineFixture scene({200, 140}, 200);
    scene.addPerson({50, 40, 110, 120}, {}, 50);
    Slit(scene, {70, 40, 4, 30});
    scene.disparity(cv::Rect(110, 80, 20, 20)) = 50;  // something held
    scene.disparity(100, 60) = scene.disparity(30, 30) = 0;
    scene.disparity(100, 90) = 190;
    if (!withDisparities) scene.disparity = 0;
    ImageMat mask;
    EXPECT_EQ(ImageMat_Create(mask, 100, 150, IMT_U8C1), POK);
    AsCvMat(mask.view()) = 192;
    // In the image this stripe of 193 starts at x = 80, strayRows above the top of the person.
    // With 10 stray rows, 100 of its 500 pixels lie off the person and the rectangle is still
    // processed; with 11 rows, 110 do and nothing changes.
    AsCvMat(mask.view())(cv::Rect(60, 20 - strayRows, 10, 50)) = 193;
    const Rect rect{20, 20, 170, 120};
    EXPECT_EQ(DispRefine_HandDepthFill(nullptr, scene.maps(), AsView(scene.person), {&mask, 1}, {&rect, 1}), POK);
    // The call takes the mask over and leaves it empty, even when it rejects the hand.
    EXPECT_TRUE(mask.empty());
    return scene;
  };
  const RefineFixture scene = filled(10, true);
  EXPECT_EQ(scene.at(60, 100), Pixel(110, 1024));
  EXPECT_EQ(scene.at(30, 30), Pixel(200, 1024));
  // This pixel had a near value, but lies in the slit of the mask and so becomes background.
  EXPECT_EQ(scene.at(71, 55), Pixel(200, 1024));
  EXPECT_EQ(scene.at(120, 90), Pixel(50, scene.kConfidence / 16));
  EXPECT_EQ(scene.at(90, 100), Pixel(110, 1));
  EXPECT_EQ(cv::countNonZero(filled(11, true).confidence != scene.kConfidence), 0);
  EXPECT_EQ(cv::countNonZero(filled(0, false).disparity), 0);
}

}  // namespace
}  // namespace zeph::test
