/*
 * Checks corner detection from the response of each pixel to the final spaced-out list. The
 * response is rebuilt with OpenCV gradients and box sums, selection is tried on a black plane with
 * a few single bright pixels, and the sort is run on lists full of ties. Selection depends on
 * strength order: a corner is dropped when a stronger accepted one is too close, so a mask or a
 * changed distance also changes which weaker corners survive.
 */
#include "calib/online/corners.h"

#include <opencv2/imgproc.hpp>
#include <set>

#include "calib/online/matching.h"
#include "support/images.h"

namespace zeph::test {
namespace {

TEST(Corners, ResponsesMatchSobelAndBoxSums) {
  struct Case {
    int blockSize;
    bool harris;
    int scaleBits;
  };
  // With only 19 rows, the block size of 45 reaches past the plane everywhere, so that case
  // depends heavily on the border rule.
  const auto plane = RandomPlane(45, 19, 1);
  cv::Mat dx, dy;
  cv::Sobel(AsCvMat(plane).clone(), dx, CV_64F, 1, 0);
  cv::Sobel(AsCvMat(plane).clone(), dy, CV_64F, 0, 1);
  for (const auto& [blockSize, harris, scaleBits] :
       {Case{3, true, 18}, {1, true, 10}, {2, true, 14}, {3, false, 0}, {45, false, 0}}) {
    // Even sizes are widened to the next odd one, so 2 sums over 3 by 3 just as 3 does. The two
    // still differ at the border: size 3 mirrors the plane there, the others repeat its edge.
    const auto blockSum = [side = blockSize | 1, mirrored = blockSize == 3](const cv::Mat& products) {
      cv::Mat sums;
      cv::boxFilter(products, sums, -1, {side, side}, {-1, -1}, false,
                    mirrored ? cv::BORDER_REFLECT_101 : cv::BORDER_REPLICATE);
      return sums;
    };
    const cv::Mat a = blockSum(dx.mul(dx)), b = blockSum(dx.mul(dy)), c = blockSum(dy.mul(dy));
    cv::Mat expected;
    // Half the trace minus this magnitude is the smaller eigenvalue of the matrix [a b; b c], the
    // response used without Harris.
    cv::magnitude(b, (a - c) / 2, expected);
    expected = (a + c) / 2 - expected;
    // Determinant minus 0.04 times the squared trace, brought down by a power of two that depends
    // on the block size: 2^18 for 3, 2^14 for 2 and 2^10 for 1.
    if (harris) expected = (a.mul(c) - b.mul(b) - 0.04 * (a + c).mul(a + c)) / (1 << scaleBits);
    expected.convertTo(expected, CV_32S);

    TestPlane<int32_t> response(plane.width, plane.height);
    const CornerParams params{.i32BlockSize = blockSize, .bUseHarris = harris, .dHarrisK = 0.04};
    ASSERT_EQ(RectRefine_CornerResponse(nullptr, plane, params, response), POK);
    // One unit allows for rounding to integers, and the relative part for float precision in large
    // responses.
    EXPECT_TRUE(AreNear(AsCvMat(response), expected, 1 + 1e-5 * cv::norm(expected, cv::NORM_INF))) << blockSize;
  }
}

TEST(Corners, StrongerCornersCrowdOutThoseCloserThanTheMinimumDistance) {
  cv::Mat plane = cv::Mat::zeros(60, 80, CV_8U), mask(plane.size(), CV_8U, 255);
  plane.at<uint8_t>(20, 20) = 250;
  plane.at<uint8_t>(20, 34) = 240;  // 14 away
  // From (20, 20) this is 9 columns and 12 rows, and 81 + 144 = 225 = 15 * 15. A corner at the
  // limit is kept and one at 14 is not.
  plane.at<uint8_t>(32, 11) = 230;  // exactly 15 away
  plane.at<uint8_t>(50, 70) = 220;
  plane.at<uint8_t>(10, 70) = 40;  // below the quality level
  // Lists the columns in the order in which corners were accepted. The faint corner shares column
  // 70 with a good one, so letting it through would show as a second 70.
  const auto columns = [&](const CornerParams& params, ConstView<uint8_t> within = {}) {
    Vector<CornerPoint> corners;
    EXPECT_EQ(RectRefine_DetectCorners(nullptr, AsView(plane), params, corners, within), POK);
    std::vector<float> found;
    for (const CornerPoint& corner : corners) found.push_back(corner.fX);
    return found;
  };
  CornerParams params = kRefineCornerParams;
  EXPECT_EQ(columns(params), (std::vector<float>{20, 11, 70}));
  // Hides the corners in columns 20 and 11. The one in column 34 then appears, because a masked
  // corner does not crowd out its neighbours.
  mask.colRange(0, 25) = 0;
  EXPECT_EQ(columns(params, AsView(mask)), (std::vector<float>{34, 70}));
  // Without a minimum distance the three strongest are taken as they come: 250, 240 and 230.
  params.dMinDistance = 0;
  params.i32MaxCorners = 3;
  EXPECT_EQ(columns(params), (std::vector<float>{20, 34, 11}));
  EXPECT_GT(RectRefine_GetCornerWorkSize({80, 60}, params), 0);
}

TEST(Corners, TinyPlanesHaveNoneAndBadParametersAreRefused) {
  // Starts with one element so that an empty result proves the old content was cleared.
  Vector<CornerPoint> corners(1);
  EXPECT_EQ(RectRefine_DetectCorners(nullptr, RandomPlane(1, 9, 1), kRefineCornerParams, corners), POK);
  EXPECT_TRUE(corners.empty());
  CornerParams params = kRefineCornerParams;
  params.i32BlockSize = 46;
  EXPECT_EQ(RectRefine_DetectCorners(nullptr, RandomPlane(9, 9, 1), params, corners), PERR_INVALID_ARG);
}

TEST(Corners, TheSortLosesNothingAmongManyEquals) {
  cv::RNG random(1);
  for (int count = 0; count < 300; ++count) {
    std::vector<CornerCandidate> candidates;
    // The range holds 1 + count % 50 values, so for counts such as 50 or 100 all responses are 0.
    // The column is unique and serves as the identity of the element.
    for (int i = 0; i < count; ++i) candidates.push_back({random.uniform(0, 1 + count % 50), {i, 0}});
    RectRefine_SortByResponse(candidates);
    EXPECT_TRUE(std::ranges::is_sorted(candidates, std::greater{}, &CornerCandidate::response));
    std::set<int> distinct;
    for (const CornerCandidate& candidate : candidates) distinct.insert(candidate.position.x);
    // A lost element would lower this number, and so would one copied over another.
    EXPECT_EQ(std::ssize(distinct), count);
  }
}

}  // namespace
}  // namespace zeph::test
