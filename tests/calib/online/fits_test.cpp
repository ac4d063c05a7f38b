/*
 * Tests the stages that turn matched points into a rectification: outlier removal, the pair model
 * and its derivatives, the homography and rotation fits, and the disparity range. TruePairs
 * supplies exact matches for a camera with known faults, and RowRms measures how far a fit leaves
 * them from equal rows. The range test uses a small hand-made list instead, so its limits can be
 * worked out by hand.
 */
#include "calib/online/fundamental.h"
#include "calib/online/homography_fit.h"
#include "calib/online/pair_model.h"
#include "calib/online/refine.h"
#include "calib/online/rotation_fit.h"
#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

constexpr Size kImage{640, 480};

/// Points at all depths, seen by a camera with the faults of `scene`.
Vector<PointPair> TruePairs(StereoScene scene, int count) {
  cv::RNG random(1);
  Vector<PointPair> pairs;
  for (int i = 0; i < count; ++i) {
    // A new card for each point gives it a depth of its own; scene is a copy, so the caller's
    // stays as it was. The fixed seed makes the points the same in every run.
    scene.cards = {{.disparity = random.uniform(2.0, 40.0)}};
    const cv::Point2f main{random.uniform(50.f, 630.f), random.uniform(10.f, 470.f)}, aux = scene.toAux(main);
    pairs.push_back({main.x, main.y, aux.x, aux.y});
  }
  return pairs;
}

double RowRms(const HomographyFit& fit, std::span<const PointPair> pairs) {
  // A homography moves a point to row (h3 x + h4 y + h5) / (h6 x + h7 y + h8); columns may differ
  // by the disparity and are ignored.
  const auto row = [](const Mat3D& h, double x, double y) {
    return (h[3] * x + h[4] * y + h[5]) / (h[6] * x + h[7] * y + h[8]);
  };
  double sum = 0;
  for (const PointPair& p : pairs) sum += std::pow(row(fit.main, p.x1, p.y1) - row(fit.aux, p.x2, p.y2), 2);
  return std::sqrt(sum / pairs.size());
}

TEST(RobustInliers, KeepsTheTruePairsAmongAQuarterOfOutliers) {
  Vector<PointPair> pairs = TruePairs({.size = kImage, .auxRoll = 0.5, .auxRowShift = 3}, 200);
  cv::RNG random(2);
  for (size_t i = 0; i < pairs.size(); i += 4) {
    // Moves 50 of the 200 pairs by at least 8 rows, up and down in turn, so that the errors do not
    // add up to a common shift that a model could absorb.
    pairs[i].y2 += random.uniform(8.f, 60.f) * (i % 8 ? 1 : -1);
    // Marks the spoiled pairs, so any that survive can be counted; the other 150 must all remain.
    pairs[i].flag = 1;
  }
  pairs.push_back({400, 240, 200, 242});  // on its line, but too far along it
  // The filter shortens its list in place, so the run with a pool needs its own copy. Both runs
  // must keep the same pairs in the same order.
  Vector<PointPair> withPool = pairs;
  ASSERT_EQ(RectRefine_RobustInliers(nullptr, pairs, 128, kImage), POK);
  EXPECT_EQ(pairs.size(), 150u);
  EXPECT_EQ(std::ranges::count(pairs, 1, &PointPair::flag), 0);
  ASSERT_EQ(RectRefine_RobustInliers(TaskPool_CreateOwned(3).get(), withPool, 128, kImage), POK);
  EXPECT_TRUE(std::ranges::equal(pairs, withPool, {}, &PointPair::x1, &PointPair::x1));

  // Nine pairs are the fewest accepted here; eight are reported as a bad state.
  pairs.resize(9);
  EXPECT_EQ(RectRefine_RobustInliers(nullptr, pairs, 128, kImage), POK);
  pairs.resize(8);
  EXPECT_EQ(RectRefine_RobustInliers(nullptr, pairs, 128, kImage), PERR_BAD_STATE);
}

TEST(PairModel, DerivativesMatchFiniteDifferences) {
  for (const int count : {6, 9}) {
    StereoCameraModel model = StereoCameraModel_Start({4, 3}, count, 3);
    // Moves each parameter by a different amount away from the starting model, where wrong terms
    // could vanish unnoticed.
    for (int k = 0; k < count; ++k) model.parameters[k] += 0.03f * (k + 1);
    for (int k = 0; k < count; ++k) {
      const auto at = [&](float offset) {
        StereoCameraModel moved = model;
        moved.parameters[k] += offset;
        return StereoCameraModel_Fundamental(moved);
      };
      const FloatMat derivative = StereoCameraModel_FundamentalDerivative(model, k);
      // A central difference: steps of 0.01 to either side are divided by their distance of 0.02.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(derivative[i], (at(0.01f)[i] - at(-0.01f)[i]) / 0.02f, 1e-3) << k;
    }
  }
}

TEST(HomographyFit, BothModelsBringPairsOntoEqualRows) {
  const auto turned = TruePairs({.size = kImage, .auxRoll = -0.8, .auxRowShift = 5}, 200);
  EXPECT_LT(RowRms(RectRefine_FitCalibrated(turned, kImage, 512), turned), 0.15);
  const auto scaled = TruePairs({.size = kImage, .auxRoll = 0.4, .auxRowShift = -4, .auxScale = 0.95}, 200);
  EXPECT_LT(RowRms(RectRefine_FitScaled(scaled, kImage, 512), scaled), 0.3);

  // No two of these lie far enough apart to measure a scale.
  const PointPair oneRow[] = {{100, 240, 90, 240}, {300, 241, 280, 241}, {500, 242, 495, 242}};
  EXPECT_LT(RowRms(RectRefine_FitScaled(oneRow, kImage, 512), oneRow), 0.15);
}

TEST(RotationFit, TheSixParameterModelTurnsNoFurtherThanItsBounds) {
  // A roll of 30 degrees is more than the model may correct. The fit must still improve the rows,
  // yet an error above 5 shows that it stopped at its bounds.
  const auto pairs = TruePairs({.size = kImage, .auxRoll = 30}, 100);
  const RotationFit fit = RectRefine_FitRotationModel(pairs, kImage, RotationModel::kSixParameters, 512);
  EXPECT_LT(fit.rmsAfter, fit.rmsBefore);
  EXPECT_GT(fit.rmsAfter, 5);
}

TEST(DisparityRange, EndsAtTheThirdPairOrInTheFallbackAtTheLargest) {
  struct Case {
    int offRow;
    float rowError;
    Result result;
    int min, max;
  };
  // With 3 pairs off the row, the third smallest and third largest of the rest are 12.5 and 14.5,
  // giving 12 to 15. With 4 off, six remain and the end comes from the largest: 19.5 gives 20 when
  // an error of 2 rows is tolerated, but with an error of 4 only 15.5 counts and gives 16. With 8
  // off, two are left, which is a failure and keeps 0 to 128.
  for (const Case c :
       {Case{3, 2, POK, 12, 15}, {4, 2, POK, 12, 20}, {4, 4, POK, 12, 16}, {8, 4, PERR_BAD_STATE, 0, 128}}) {
    std::vector<PointPair> pairs;
    // Disparities run from 10.5 to 19.5 in steps of one, and the pairs moved off the row are those
    // with the largest.
    for (int i = 0; i < 10; ++i) pairs.push_back({100, 50, 89.5f - i, 50 + (i >= 10 - c.offRow ? c.rowError : 0)});
    RectRefineOutput output;
    EXPECT_EQ(RectRefine_MeasureRange(pairs, kImage, output), c.result);
    EXPECT_EQ(std::pair(output.minDisparity, output.maxDisparity), std::pair(c.min, c.max));
    EXPECT_EQ(std::ssize(output.pairs), 10 - c.offRow);
  }
}

}  // namespace
}  // namespace zeph::test
