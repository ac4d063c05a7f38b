/*
 * Tests the pyramid reduction, the point tracker built on pyramids and the estimate of a common
 * shift from its tracks. Most frames show a single wall, so every point moves by the same known
 * disparity and row shift. Tracks carry input and output together: from is set by the caller, to
 * may hold a first guess, and the tracker fills in to, tracked and error.
 */
#include "calib/online/tracker.h"

#include <opencv2/imgproc.hpp>

#include "calib/online/matching.h"
#include "calib/online/pyramid.h"
#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

StereoScene ShiftedWall(Size size, double disparity, double rows) {
  return {.size = size, .cards = {{.disparity = disparity}}, .auxRowShift = rows};
}

TEST(Tracker, TheReductionIsGaussianExceptForTheLastTapOfAnOddRow) {
  for (const Size size : {Size{70, 21}, Size{71, 20}}) {
    const auto src = RandomPlane(size.width, size.height, 1);
    TestPlane<uint8_t> dst((size.width + 1) / 2, (size.height + 1) / 2);
    ASSERT_EQ(RectRefine_PyrDown(nullptr, src, dst), POK);
    cv::Mat extended, expected;
    // Two mirrored columns let OpenCV compute the last pixel without its own border. For width 71
    // the second one, column 72, mirrors column 68 and is then overwritten with column 70, which
    // is the deviation under test. For width 70 the copy puts column 68 where its mirror image
    // already is and changes nothing.
    cv::copyMakeBorder(AsCvMat(src), extended, 0, 0, 0, 2, cv::BORDER_REFLECT_101);
    extended.col(2 * dst.width - 2).copyTo(extended.col(2 * dst.width));
    cv::pyrDown(extended, expected);
    // The added columns also lengthen OpenCV's result by one, which is cut off here.
    EXPECT_TRUE(AreNear(AsCvMat(dst), expected.colRange(0, dst.width)));
  }
}

TEST(Tracker, FollowsKnownShiftsToATenthOfAPixel) {
  const auto pool = TaskPool_CreateOwned(2);
  for (const auto& [disparity, rows] : {std::pair{0.0, 0.0}, {3.25, -1.5}, {-14.5, 2.75}}) {
    const StereoFrames frames = RenderStereoScene(ShiftedWall({240, 120}, disparity, rows));
    std::vector<FeatureTrack> tracks;
    // A grid of 7 by 5 points at fractional positions, so sampling between pixels is tested even
    // when the shift is zero.
    for (int i = 0; i < 35; ++i) tracks.push_back({.from = {40.3f + i % 7 * 26, 20.6f + i / 7 * 20}});
    ASSERT_EQ(RectRefine_TrackPyrLK(pool.get(), nullptr, frames.main.plane(0), frames.aux.plane(0), tracks, {}), POK);
    for (const FeatureTrack& track : tracks) {
      EXPECT_TRUE(track.tracked);
      // A positive disparity means that the point lies further left in the second frame, and a
      // positive row shift that it lies lower.
      EXPECT_NEAR(track.from.x - track.to.x, disparity, 0.1);
      EXPECT_NEAR(track.to.y - track.from.y, rows, 0.1);
    }
  }
}

TEST(Tracker, AGuessReachesAFarMatchWhileFlatAndOutsidePointsAreLost) {
  const StereoFrames frames = RenderStereoScene(ShiftedWall({240, 120}, 60, 0));
  View_Fill(frames.main.plane(0).crop({0, 0, 60, 60}), 90);
  // In order: a guess one pixel off the true match at (90, 60), a point in the flat patch, one
  // outside the frame, one that is NaN, a guess far outside, and a point close to the corner with
  // an exact guess.
  FeatureTrack tracks[] = {{{150, 60}, {91, 61}}, {{30, 30}, {30, 30}},    {{-40, 5}}, {{NAN, 5}},
                           {{150, 60}, {1e9, 0}}, {{236, 115}, {176, 115}}};
  // With the full-size level alone, a shift of 60 columns is out of reach without the guess.
  const TrackParams params{.maxLevel = 0, .flags = TRACK_FLAG_INITIAL_GUESS | TRACK_FLAG_MIN_EIG_ERROR};
  ASSERT_EQ(RectRefine_TrackPyrLK(nullptr, nullptr, frames.main.plane(0), frames.aux.plane(0), tracks, params), POK);
  EXPECT_NEAR(tracks[0].to.x, 90, 0.1);
  // With the eigenvalue flag, error holds a measure of texture, so a larger value is better.
  EXPECT_GT(tracks[0].error, params.minEigThreshold);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tracks[i].tracked, i == 0 || i == 5) << i;
}

TEST(Tracker, EveryLevelMustExceedTheWindow) {
  // Halving with rounding up takes 169 through 85 and 43 to 22, but 168 through 84 and 42 to 21.
  // Likewise 89 ends at 12 and 88 at 11. One column or row less is enough for a refusal.
  for (const auto& [size, expected] : {std::pair{Size{169, 89}, POK},
                                       {Size{168, 89}, PERR_INVALID_ARG},
                                       {Size{169, 88}, PERR_INVALID_ARG},
                                       {Size{2, 2}, PERR_INVALID_ARG}}) {
    const auto plane = RandomPlane(size.width, size.height, 1);
    // Points just outside the plane may be lost but must not turn the result into an error.
    FeatureTrack tracks[] = {{{-10, -5}}, {{size.width + 9.f, size.height + 4.f}}};
    EXPECT_EQ(RectRefine_TrackPyrLK(nullptr, nullptr, plane, plane, tracks, {}), expected);
  }
}

TEST(Tracker, TheShiftEstimateNeedsFourVotesAndIsAtLeastFiveColumns) {
  const auto estimate = [](int count, TrackPoint displacement) {
    // With to at the origin, from is itself the displacement.
    std::vector<FeatureTrack> tracks(count, {displacement, {}, true});
    // Adds one tracked stray and one point that agrees but was not tracked, which must not count
    // as a vote: three real votes still give no shift.
    tracks.push_back({{-90, 40}, {}, true});
    tracks.push_back({displacement, {}, false});
    return RectRefine_EstimateShift(tracks);
  };
  EXPECT_EQ(estimate(3, {20, 2}).shift, (Point{0, 0}));
  EXPECT_EQ(estimate(4, {20.5, -2}).shift, (Point{20, -2}));
  // Shifts of under five columns are widened to five and keep their direction, so -0.5 becomes -5.
  EXPECT_EQ(estimate(4, {0, 0}).shift, (Point{5, 0}));
  EXPECT_EQ(estimate(4, {-0.5, 0}).shift, (Point{-5, 0}));
  // With eight votes the stray still sets the span. With nine, ten tracked points in all, it is
  // left out and the span shrinks to 20 by 2.
  EXPECT_EQ(estimate(8, {20, 2}).span, (Size{90, 40}));
  EXPECT_EQ(estimate(9, {20, 2}).span, (Size{20, 2}));
}

}  // namespace
}  // namespace zeph::test
