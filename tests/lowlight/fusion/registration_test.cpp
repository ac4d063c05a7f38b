/*
 * Tests registration from the bottom up: downscaling, corner detection, linear algebra, robust
 * model fits, the grid of cell models, and finally the whole chain on noisy bursts. Where OpenCV
 * offers the same operation its result is the expected value; elsewhere the tests generate point
 * pairs from a known motion and check that the fit recovers it. Random data comes from fixed
 * seeds, so runs repeat exactly.
 */
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "lowlight/fusion/pyr_down3.h"
#include "lowlight/fusion/registration/keypoints.h"
#include "lowlight/fusion/registration/linear.h"
#include "lowlight/fusion/registration/model_fit.h"
#include "lowlight/fusion/registration/register_frames.h"
#include "support/burst.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// Wraps the matrix without copying, so results written through the view land in `mat`, which has
// to outlive it. The byte step is passed on, which lets row ranges of a larger matrix work as
// well.
template <typename T>
View<T> Over(const cv::Mat& mat) {
  return {reinterpret_cast<T*>(mat.data), mat.cols, mat.rows, static_cast<ptrdiff_t>(mat.step[0])};
}

cv::Mat Random(int rows, int columns, int type, double low, double high) {
  cv::Mat mat(rows, columns, type);
  // The row count is the seed, and `high` is exclusive for integer types, so 0 to 256 covers a
  // full byte.
  cv::RNG(rows).fill(mat, cv::RNG::UNIFORM, low, high);
  return mat;
}

// Applies the model with its perspective division and subtracts the point, which leaves the
// displacement at (x, y).
template <typename Model>
cv::Point2d MotionAt(const Model& h, double x, double y) {
  const double w = h[6] * x + h[7] * y + h[8];
  return {(h[0] * x + h[1] * y + h[2]) / w - x, (h[3] * x + h[4] * y + h[5]) / w - y};
}

/// Scattered pairs that move by `motion(x, y)`.
RegPairs PairsOf(Size frame, int count, const std::function<cv::Point2d(float, float)>& motion) {
  cv::RNG random(3);
  RegPairs pairs(count);
  for (auto& [from, to] : pairs) {
    from = {random.uniform(0.f, frame.width - 1.f), random.uniform(0.f, frame.height - 1.f)};
    const cv::Point2f shift = motion(from.x, from.y);
    to = from + RegPoint{shift.x, shift.y};
  }
  return pairs;
}

TEST(FusionPyrDown3, IsASampledBinomialFilter) {
  // Odd sizes round up: 75 by 37 becomes 38 by 19, so the last samples sit on the border pixels 74
  // and 36. The kernel weights add up to 16, hence the + 8 and >> 4 below.
  const cv::Mat image = Random(37, 75, CV_8U, 0, 256), half(19, 38, CV_8U);
  ASSERT_EQ(Fusion_PyrDown3(nullptr, nullptr, Over<uint8_t>(image), Over<uint8_t>(half)), POK);
  cv::Mat sums;
  cv::sepFilter2D(image, sums, CV_16S, cv::Vec3f(1, 2, 1), cv::Vec3f(1, 2, 1));
  for (int y = 0; y < half.rows; ++y) {
    for (int x = 0; x < half.cols; ++x) ASSERT_EQ(half.at<uint8_t>(y, x), (sums.at<int16_t>(2 * y, 2 * x) + 8) >> 4);
  }
}

TEST(KeyPoints, CornersAreThoseOfOpenCv) {
  const cv::Mat image = Random(61, 150, CV_8U, 90, 140);
  std::vector<cv::KeyPoint> found;
  cv::FAST(image, found, 10);
  KeyPoints expected, corners;
  for (const auto& point : found) expected.push_back({cvRound(point.pt.x), cvRound(point.pt.y), point.response});
  ASSERT_EQ(Kp_Fast(TaskPool_CreateOwned(3).get(), Over<uint8_t>(image), 10, corners), POK);
  // Guards against two empty lists passing as equal. The comparison after it includes the order,
  // which the three-thread pool must not disturb.
  EXPECT_GT(corners.size(), 50u);
  EXPECT_EQ(corners, expected);
}

TEST(KeyPoints, TheStrongerOrEarlierNeighbourSurvivesWhateverTheOrder) {
  // The points at x = 40 and 55 tie at 20, and the one further left wins although it comes later
  // in the list. The point at (90, 50) loses to its stronger neighbour 10 pixels away. The last
  // one survives 29 columns from the strongest, so 31 doesn't act as a radius.
  KeyPoints points{{100, 60, 30}, {55, 40, 20}, {40, 40, 20}, {90, 50, 12}, {71, 70, 11}};
  Kp_SuppressNeighbours(points, 31);
  EXPECT_EQ(points, (KeyPoints{{40, 40, 20}, {100, 60, 30}, {71, 70, 11}}));
}

TEST(KeyPoints, FillTheBudgetAndFavourTheMaskedSubject) {
  FusionVec<RegPoint> positions;
  ASSERT_EQ(Kp_DetectReference(nullptr, Over<uint8_t>(Random(719, 1000, CV_8U, 0, 256)), {}, {}, positions), POK);
  EXPECT_EQ(positions.size(), size_t{kMaxKeyPoints});

  const cv::Mat flat(600, 660, CV_8U, 80), mask = cv::Mat::zeros(1200, 1320, CV_8U);
  // The mask is twice the size of the image. Its 660 by 400 rectangle covers 3 by 2 cells of 220
  // by 200, out of 6 by 6. A flat image has no corners, so the counts below come from filling up:
  // 33 points in a covered cell and 3 in each of the other 30, 288 together.
  mask({440, 400, 660, 400}) = 255;  // six cells
  const CellFlags flags = Fusion_MaskCoverage(nullptr, Over<uint8_t>(mask));
  ASSERT_EQ(Kp_DetectReference(nullptr, Over<uint8_t>(flat), Over<uint8_t>(mask), flags, positions), POK);
  const auto isOnMask = [&](RegPoint point) { return Reg_IsOnMask(Over<uint8_t>(mask), flat.rows, point); };
  EXPECT_EQ(std::count_if(positions.begin(), positions.end(), isOnMask), 6 * 33);
  EXPECT_EQ(positions.size(), 6u * 33 + 30 * 3);
}

TEST(Linear, AgreesWithOpenCv) {
  const cv::Mat a = Random(14, 6, CV_64F, -5, 5), b = Random(14, 1, CV_64F, -1, 2), square(6, 6, CV_64F);
  Lin_Gemm(Over<double>(a), Over<double>(a), {}, Over<double>(square), kLinTransposeA, 2);
  EXPECT_LT(cv::norm(square, 2 * a.t() * a), 1e-10);

  std::vector<double> values(6);
  cv::Mat expected;
  const cv::Mat q(6, 6, CV_64F), r(6, 6, CV_64F);
  ASSERT_TRUE(Lin_Eigen(Over<double>(square), values, Over<double>(q)));
  cv::eigen(square, expected);
  EXPECT_LT(cv::norm(cv::Mat(values), expected), 1e-9);
  // Tests the defining equation, with eigenvectors as rows, because their signs are arbitrary and
  // can't be compared directly.
  EXPECT_LT(cv::norm(q * square, cv::Mat::diag(cv::Mat(values)) * q), 1e-9);
  EXPECT_FALSE(Lin_Eigen(Over<double>(a), values, Over<double>(q)));

  // A false result still comes with usable factors, which the next line multiplies back and tests
  // for orthogonality.
  EXPECT_FALSE(Lin_QrDecompose(Over<double>(a.rowRange(0, 6)), Over<double>(q), Over<double>(r)));
  EXPECT_LT(cv::norm(q * r, a.rowRange(0, 6)) + cv::norm(q * q.t(), cv::Mat::eye(6, 6, CV_64F)), 1e-10);
  EXPECT_EQ(r.at<double>(4, 3), 0);

  for (const bool fullRank : {true, false}) {
    // A zero column leaves the least-squares solution ambiguous; both solvers must then pick the
    // one of smallest norm.
    if (!fullRank) a.col(2) = 0;
    Lin_SolveSvd(Over<double>(a), {b.ptr<double>(), 14}, values);
    cv::solve(a, b, expected, cv::DECOMP_SVD);
    EXPECT_LT(cv::norm(cv::Mat(values), expected), 1e-6);
  }
}

TEST(Fits, FindTheModelAmongOutliersAndRefuseALine) {
  for (const bool isAffine : {false, true}) {
    const RegModel truth{1.01, 0.02, 5, -0.015, 0.99, -7, isAffine ? 0 : 2e-5, isAffine ? 0 : -1e-5, 1};
    const auto fit = isAffine ? Fit_AffineRansac : Fit_HomographyRansac;
    RegPairs pairs = PairsOf({640, 480}, 100, [&](float x, float y) { return MotionAt(truth, x, y); });
    // Spoils every third pair, 30 of 100, by 2 to 18 pixels, well beyond the threshold of 0.5. The
    // offset varies, for instance 2 + 25 % 17 = 10 at index 5, so the outliers don't share one
    // shift.
    for (int index = 0; index < 30; ++index) pairs[3 * index].frame.x += static_cast<float>(2 + index * index % 17);
    const auto found = fit(pairs, 0.5);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->inliers.size(), 70u);
    EXPECT_LT(cv::norm(MotionAt(found->model, 600, 20) - MotionAt(truth, 600, 20)), 0.01);

    // Points on a single line don't determine a model, so both fits have to give up.
    for (RegPair& pair : pairs) pair.reference.y = 9;
    EXPECT_FALSE(fit(pairs, 0.5));
  }
}

TEST(Fits, OnlyGentleMotionsArePlausible) {
  EXPECT_TRUE(Fit_CheckModel({1.05, 0, 200, 0, 1, -200, 0, 0, 1}));
  // A rotation of about 37 degrees passes, since the axes keep their length and stay
  // perpendicular. The next two models bracket the limit on skew, at about 1.95 and 2.06 degrees.
  EXPECT_TRUE(Fit_CheckModel({0.8, -0.6, 0, 0.6, 0.8, 0, 0, 0, 1}));
  EXPECT_TRUE(Fit_CheckModel({1, 0.034, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(Fit_CheckModel({1, 0.036, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(Fit_CheckModel({0.94, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(Fit_CheckModel({1, 0, 0, 0, 1, 200.5, 0, 0, 1}));
}

TEST(GridFit, FollowsTwoMotionsWithAndWithoutAMask) {
  const Size frame{1440, 1080};
  const cv::Point2d behind{3, -2}, ahead{-4, 3};
  const cv::Mat mask = cv::Mat::zeros(frame.height, frame.width, CV_8U);
  mask.colRange(992, frame.width) = 255;
  for (const bool masked : {false, true}) {
    RegModelFit fit{.frame = frame, .mask = masked ? Over<uint8_t>(mask) : View<uint8_t>{}, .flags = {}};
    fit.flags = Fusion_MaskCoverage(nullptr, fit.mask);
    const RegPairs pairs = PairsOf(frame, 300, [&](float x, float) { return x < 992 ? behind : ahead; });
    FusionMotion motion;
    ASSERT_EQ(RegModelFit_Fit(fit, nullptr, pairs, motion), POK);
    // Cells are 120 by 90 pixels here, so row 5, column 2 contains (300, 500) and column 11
    // contains (1380, 500). The edge between the motions at 992 runs through column 8, away from
    // both.
    EXPECT_LT(cv::norm(MotionAt(motion.cells[5 * kFusionGrid + 2], 300, 500) - behind), 0.1);
    EXPECT_LT(cv::norm(MotionAt(motion.cells[5 * kFusionGrid + 11], 1380, 500) - ahead), 0.1);
    EXPECT_NEAR(motion.foreground[2], masked ? ahead.x : 0, 0.01);
  }
}

TEST(GridFit, SmoothingSolvesItsSystem) {
  std::vector<RegModel> models(36);
  models[0][2] = 1;
  std::vector<FusionHomography> x(36);
  Grid_SmoothCells(models, 6, x);
  // Each cell satisfies (1 + 0.1n) * x - 0.1 * (sum of its n neighbours) = input. Corner 0 has two
  // neighbours, hence 1.2; cell 7 lies inside the 6 by 6 grid and has four, hence 1.4.
  EXPECT_NEAR(1.2 * x[0][2] - 0.1 * (x[1][2] + x[6][2]), 1, 1e-6);
  EXPECT_NEAR(1.4 * x[7][2] - 0.1 * (x[1][2] + x[6][2] + x[8][2] + x[13][2]), 0, 1e-7);
}

TEST(Registration, FindsKnownShiftsInNoiseAndLeavesAFlatFrameAlone) {
  const auto pool = TaskPool_CreateOwned(4);
  for (const Size size : {Size{320, 256}, Size{1082, 722}}) {
    const std::vector<cv::Point2d> shifts{{4.5, -2.25}, {0, 0}, {-6, 2.5}, {2, 8}};
    const Burst burst = MakeBurst({.size = size, .shifts = shifts, .noise = 8});
    std::vector<FusionMotion> motions(shifts.size());
    FusionState state;
    ASSERT_EQ(Fusion_RegisterFrames(nullptr, pool.get(), burst.descriptors(), 1, {}, state, motions), POK);
    for (size_t index = 0; index < shifts.size(); ++index) {
      // Large frames are judged by cell 78, row 6 and column 6, whose top left corner is the
      // centre of the frame.
      const FusionHomography& h = Fusion_IsLargeFrame(size) ? motions[index].cells[78] : motions[index].global;
      EXPECT_LT(cv::norm(MotionAt(h, size.width / 2, size.height / 2) - shifts[index]), 0.2) << size.width;
    }

    // Overwrites the reference's luma with one grey level, so nothing can be matched and the
    // motion has to be exactly the identity.
    View_Fill(PlaneImage_Plane(burst.frames[1], 0), 70);
    motions.assign(shifts.size(), {});
    ASSERT_EQ(Fusion_RegisterFrames(nullptr, pool.get(), burst.descriptors(), 1, {}, state, motions), POK);
    EXPECT_EQ(motions[0].global, kFusionIdentity);
    EXPECT_EQ(motions[0].cells[0], kFusionIdentity);
  }
}

}  // namespace
}  // namespace zeph::test
