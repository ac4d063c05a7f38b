/*
 * Checks the helpers for segmentation regions against OpenCV: the area resize of interleaved
 * images and the removal of small connected components, which works in place on a plane. A last
 * test covers the bounds checks of the element vector.
 */
#include "detect/segment/net/seg_region.h"

#include <opencv2/imgproc.hpp>

#include "detect/segment/net/elem_vec.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

TEST(SegRegion, AreaResizeIsOpenCvsButForTruncation) {
  // From 60 x 36 these are a halving, whole ratios of 3 and 4, no change, an uneven shrink, a
  // single pixel, an enlargement, and a shrink in width with a stretch in height.
  const Size sizes[] = {{30, 18}, {20, 9}, {60, 36}, {23, 17}, {1, 1}, {97, 50}, {25, 77}};
  for (int channels = 1; channels <= 4; ++channels) {
    const auto src = RandomPlane(60 * channels, 36, channels);
    for (const Size size : sizes) {
      const TestPlane<uint8_t> dst(size.width * channels, size.height);
      ASSERT_EQ(SegResize_Area(nullptr, src, dst, channels), POK);
      cv::Mat expected;
      cv::resize(AsCvMat(src).reshape(channels), expected, {size.width, size.height}, 0, 0, cv::INTER_AREA);
      // Everywhere else a difference of 1 is allowed, since truncating and rounding can part by
      // that much.
      const bool exact = size == sizes[0] && channels != 2;  // there OpenCV rounds a halving to even
      EXPECT_TRUE(AreNear(AsCvMat(dst), expected.reshape(1), exact ? 0 : 1)) << size.width;
      EXPECT_TRUE(dst.paddingIntact());
    }
  }
}

TEST(SegRegion, SmallComponentsGoUnlessTheyTouchTheEdge) {
  for (const int brightest : {13, 16, 17, 20}) {  // from scattered specks to one tangle
    const auto plane = RandomPlane(83, 61, brightest, 0, brightest);
    cv::Mat expected = AsCvMat(plane).clone(), labels, stats, centres;
    const int count = cv::connectedComponentsWithStats(expected >= 11, labels, stats, centres, 8);
    // Label 0 is the background and is skipped.
    for (int label = 1; label < count; ++label) {
      const int* box = stats.ptr<int>(label);
      const bool inner = box[0] > 0 && box[1] > 0 && box[0] + box[2] < plane.width && box[1] + box[3] < plane.height;
      // 2% of 83 x 61 pixels is 101.26, so an inner component of 101 goes and one of 102 stays.
      // Pixels below 11 keep their values.
      if (inner && box[cv::CC_STAT_AREA] < 0.02 * expected.total()) expected.setTo(0, labels == label);
    }
    ExpectAllocationFailuresReported([&] { return SegRegion_LabelComponents(nullptr, plane); });
    EXPECT_TRUE(AreNear(AsCvMat(plane), expected)) << brightest;
  }
}

TEST(ElemVec, RefusesAnIndexBeyondItsCount) {
  ElemVec<int> vec;
  ASSERT_EQ(ElemVec_Create(vec), POK);
  int element = 5;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ElemVec_Set(vec, 0, 9), PERR_GENERAL);
  EXPECT_EQ(ElemVec_Get(vec, 0, element), PERR_GENERAL);
  // Both messages end without a line break, so they run together in this order. The failed read
  // must leave `element` as it was.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "index out vector range\nindex out vector range");
  EXPECT_EQ(element, 5);
}

}  // namespace
}  // namespace zeph::test
