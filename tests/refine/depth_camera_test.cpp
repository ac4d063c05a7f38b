/*
 * Punches four zero holes into the near part of a depth prior and checks that the depth camera
 * step rewrites the disparity in just one of them.
 */
#include "refine/refine.h"
#include "support/images.h"

namespace zeph::test {
namespace {

TEST(DepthCameraHoles, AGapAmongNearSurfacesBesideTheSubjectGoesToTheFarEnd) {
  constexpr Size kSize{400, 300};
  Plane<uint8_t> disparity, texture, gray, prior;
  Plane<int32_t> confidence;
  for (Plane<uint8_t>* plane : {&disparity, &texture, &gray, &prior}) ASSERT_EQ(plane->allocateZeroed(kSize), POK);
  ASSERT_EQ(confidence.allocateZeroed(kSize), POK);
  const Rect farHalf{250, 0, 400, 300}, dark{10, 100, 40, 130};
  View_Fill(disparity, 40);
  View_Fill(disparity.crop(farHalf), 220);
  View_Fill(prior, 65);
  View_Fill(prior.crop(farHalf), 20);
  View_Fill(gray, 120);
  View_Fill(gray.crop(dark), 30);
  // Rectangles are left, top, right, bottom. The first hole lies clear of the map border, the dark
  // patch and the map centre. Each of the others breaks one of these conditions, so its disparity
  // stays 40.
  const Rect enclosed{10, 10, 40, 40}, onBorder{0, 200, 30, 230}, onSubject{180, 140, 210, 170};
  for (const Rect& hole : {enclosed, dark, onBorder, onSubject}) View_Fill(prior.crop(hole), 0);

  const RefineMaps maps{.disparity = disparity, .confidence = confidence, .sideB = texture, .scale = 80};
  ASSERT_EQ(DispRefine_RefineWithDepthCam(nullptr, maps, {.gray = gray}, {prior, 15}, 15), POK);
  EXPECT_EQ(disparity.at(25, 25), 220);
  EXPECT_EQ(confidence.at(25, 25), 16384);
  for (const Rect& kept : {dark, onBorder, onSubject}) EXPECT_EQ(disparity.at(kept.left + 15, kept.top + 15), 40);
}

}  // namespace
}  // namespace zeph::test
