/*
 * Runs the whole refinement on rendered stereo frames whose true geometry is known, and its
 * augmentation step on its own. InputFor builds the input from a frame pair, and RowRms judges the
 * resulting homographies on true correspondences rather than on the pairs the refinement found
 * itself. Failure cases check that the disparity range keeps its default and that failed
 * allocations are reported.
 */
#include "calib/online/refine.h"

#include "calib/online/augment.h"
#include "support/platform_hooks.h"
#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

// The planes are views into the frames, so the frames must outlive the input. The focal length is
// four fifths of the width, 512 for 640 columns.
RectRefineInput InputFor(const StereoFrames& frames) {
  return {.main = frames.main.plane(0), .aux = frames.aux.plane(0), .focalLength = frames.main.i32Width * 4 / 5};
}

/// Of true correspondences all over the frame, after the refinement.
double RowRms(const StereoScene& scene, const RectRefineOutput& output) {
  const auto row = [](const Mat3D& homography, cv::Point2d point) {
    const Vec3D mapped = Mat3_MulVec<double>(homography, {point.x, point.y, 1});
    return mapped[1] / mapped[2];
  };
  double sum = 0;
  // Takes the centres of a 20 by 20 grid of cells. At 640 by 480 the first is (16, 12) and the
  // steps are 32 and 24. The division i / 20 is an integer one and selects the grid row.
  for (int i = 0; i < 400; ++i) {
    const cv::Point2d main((i % 20 + 0.5) * scene.size.width / 20, (i / 20 + 0.5) * scene.size.height / 20);
    sum += std::pow(row(output.mainHomography, main) - row(output.auxHomography, scene.toAux(main)), 2);
  }
  return std::sqrt(sum / 400);
}

TEST(Refine, ARolledAndShiftedCameraEndsOnEqualRowsInEveryMode) {
  StereoScene scene = CardScene({640, 480});
  scene.auxRoll = 0.3;
  scene.auxRowShift = 2;
  const StereoFrames frames = RenderStereoScene(scene);
  const auto pool = TaskPool_CreateOwned(2);
  // The bits of mode are independent switches: 1 for calibrated, 2 for the candidate list and 4
  // for the pool. Mode 5, for instance, is calibrated with a pool.
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    RectRefineInput input = InputFor(frames);
    input.calibrated = mode & 1;
    input.candidateList = mode & 2;
    RectRefineOutput output;
    ASSERT_EQ(RectRefine_Run(mode & 4 ? pool.get() : nullptr, nullptr, input, output), POK);
    EXPECT_LT(RowRms(scene, output), 0.3);
    // Relies on the scene listing its cards from the smallest disparity to the largest.
    EXPECT_NEAR(output.minDisparity, scene.cards.front().disparity, 3);
    EXPECT_NEAR(output.maxDisparity, scene.cards.back().disparity, 3);
    EXPECT_GT(output.pairs.size(), 300u);
  }
}

TEST(Refine, APerfectlyRectifiedPairIsLeftAlone) {
  const StereoFrames frames = RenderStereoScene(CardScene({320, 240}));
  for (const bool identical : {false, true}) {
    RectRefineInput input = InputFor(frames);
    // With one plane on both sides there is no disparity at all, which must not upset the fit.
    if (identical) input.aux = input.main;
    RectRefineOutput output;
    ASSERT_EQ(RectRefine_Run(nullptr, nullptr, input, output), POK);
    EXPECT_LT(RowRms(CardScene({320, 240}), output), 0.1);
    // The bound holds for each entry, including those that shift the image in pixels.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(output.auxHomography[i], Mat3_Identity<double>()[i], 0.1);
  }
}

TEST(Refine, PairsWithoutUsablePointsFailAndKeepTheRange) {
  const auto expectFailure = [](const StereoFrames& frames) {
    RectRefineOutput output;
    EXPECT_EQ(RectRefine_Run(nullptr, nullptr, InputFor(frames), output), PERR_BAD_STATE);
    // The value output starts with; a failed run must not replace it with a range measured from
    // too few pairs.
    EXPECT_EQ(output.maxDisparity, 128);
  };
  expectFailure(RenderStereoScene(CardScene({160, 120})));  // too small for the pyramid
  const StereoFrames frames = RenderStereoScene(CardScene({200, 120}));
  for (int y = 0; y < 120; y += 5) View_Fill(frames.main.plane(0).rows({y, y + 1}), 0);  // black near every point
  expectFailure(frames);
  // A plane of one value has no gradients and so offers no corners to follow.
  View_Fill(frames.main.plane(0), 90);
  expectFailure(frames);
}

TEST(Refine, ReportsEveryFailedAllocation) {
  const StereoFrames frames = RenderStereoScene(CardScene({176, 96}));
  ExpectAllocationFailuresReported([&] {
    // A new output for each call keeps one failed run from influencing the next.
    RectRefineOutput output;
    return RectRefine_Run(nullptr, nullptr, InputFor(frames), output);
  });
}

TEST(Augment, LostCornersFillTheThinCellsWithinTheMask) {
  const StereoFrames frames = RenderStereoScene({.size = {360, 240}, .cards = {{.disparity = 9}}});
  std::vector<FeatureTrack> lost;
  // The first pair moves 9 rows and no columns, the right length in the wrong direction; the
  // second moves 100 columns. Both must be gone at the end, where every pair is checked for a
  // disparity near 9.
  Vector<PointPair> inliers{{50, 50, 50, 41}, {150, 50, 50, 50}};  // one in a stray direction, one far too long
  for (float y = 15; y < 230; y += 12) {
    for (float x = 30; x < 350; x += 12) {
      // The eight columns left of 120 become good inliers, 144 in all. The other 342 points have
      // just a starting position, so the augmentation has to find their matches itself.
      x < 120 ? inliers.push_back({x, y, x - 9, y}) : lost.push_back({.from = {x, y}});
    }
  }
  TestPlane<uint8_t> mask(360, 240);
  View_Fill(mask.crop({270, 0, 360, 240}), 0);
  RefineCoverage coverage;
  ASSERT_EQ(RectRefine_MeasureSpans(nullptr, nullptr, frames.main.plane(0), mask, coverage), POK);
  EXPECT_TRUE(coverage.spans[30].empty());
  // Usable positions keep 31 pixels away from the frame and from the masked area: row 30 has none,
  // and row 31 runs from column 31 to 270 - 31 = 239.
  EXPECT_EQ(coverage.spans[31], (PixelSpan{31, 239}));

  const size_t before = inliers.size();
  ASSERT_EQ(RectRefine_Augment(nullptr, nullptr, {frames.main.plane(0), frames.aux.plane(0)}, coverage, lost, inliers),
            POK);
  // The growth is net of the two stray pairs that are removed.
  EXPECT_GT(inliers.size(), before + 50);
  for (const PointPair& pair : inliers) {
    EXPECT_NEAR(pair.x1 - pair.x2, 9, 0.2);
    // No match may be added in the masked columns, although lost holds points there.
    EXPECT_LT(pair.x1, 240);
  }
  EXPECT_FALSE(RectRefine_CoverageIsPoor(coverage, inliers));
  // The same pairs are judged against the full frame instead of the area measured within the mask,
  // and are then too few or too bunched.
  EXPECT_TRUE(RectRefine_CoverageIsPoor({.image = {360, 240}, .area = 360 * 240}, inliers));
}

}  // namespace
}  // namespace zeph::test
