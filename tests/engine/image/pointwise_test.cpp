/*
 * Holds operations that work sample by sample against rules written out as lambdas or against
 * OpenCV's results. ForEachPlaneCase hands a test body the pool, the source and the destination,
 * and any second input is a random plane with another seed. The HSV test builds a plane of its own
 * instead, since it needs chosen channel values.
 */
#include <opencv2/imgproc.hpp>

#include "engine/image/blend.h"
#include "engine/image/mask_ops.h"
#include "engine/image/plane_ops.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

TEST(MaskOps, AgreeWithOpenCv) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    const auto other = RandomPlane(src.width, src.height, 2);
    const cv::Mat a = AsCvMat(src), b = AsCvMat(other), out = AsCvMat(dst);
    cv::Mat distance;
    cv::absdiff(a, b, distance);
    // Limits outside the byte range have to work as plain integers: nothing is below -5 and
    // everything is below 300. Narrowed to a byte, 300 would act as 44.
    for (const int limit : {-5, 0, 1, 48, 254, 255, 300}) {
      ImageMat_ThresholdBelow(pool, src, dst, limit);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return 255 * (src.at(x, y) < limit); }));
      ImageMat_ThresholdAbove(pool, src, dst, limit);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return 255 * (src.at(x, y) > limit); }));
      ImgPlane_ThresholdNonZeroBelow(pool, src, dst, limit);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return 255 * (src.at(x, y) != 0 && src.at(x, y) < limit); }));
      ImageMat_AbsDiffThreshold(pool, src, other, dst, limit);
      EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return 255 * (distance.at<uint8_t>(y, x) > limit); }));
    }
    ImageMat_SubtractSat(pool, src, other, dst);
    EXPECT_TRUE(AreNear(out, a - b));
    // The first mask is the saturated difference still in dst, which is nonzero just where src
    // exceeds other. The call also works in place.
    ImageMat_AndMasks(pool, dst, other, dst);
    EXPECT_TRUE(
        FollowsRule(dst, [&](int x, int y) { return 255 * (src.at(x, y) > other.at(x, y) && other.at(x, y) != 0); }));
    a.copyTo(out);
    ImageMat_MaxInPlace(pool, dst, other);
    EXPECT_TRUE(AreNear(out, cv::max(a, b)));
  });
}

TEST(Blend, EachHasItsOwnWeightScale) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> a, View<uint8_t> dst) {
    // Weights stop at 128, because the share of `a` in the second blend, 128 - weight, must not
    // become negative.
    const auto b = RandomPlane(a.width, a.height, 2), weight = RandomPlane(a.width, a.height, 3, 0, 128);
    const auto mix = [&](int x, int y, int full) {
      return a.at(x, y) * (full - weight.at(x, y)) + b.at(x, y) * weight.at(x, y);
    };
    ImageMat_BlendByMask(pool, a, b, dst, weight);
    // The two shares add up to 255 but the sum is divided by 256, so two samples of 255 give
    // (65025 + 128) >> 8 = 254.
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return (mix(x, y, 255) + 128) >> 8; }));
    ImageMat_BlendByWeight128(pool, a, b, dst, weight);
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return (mix(x, y, 128) + 64) >> 7; }));

    const auto fullWeight = RandomPlane(a.width, 2 * a.height, 4);
    ImageMat_BlendUVByWeight(pool, a.as<Pixel2>(), b.as<Pixel2>(), dst.as<Pixel2>(), fullWeight);
    EXPECT_TRUE(FollowsRule(dst.as<Pixel2>().as<uint8_t>(), [&](int x, int y) {
      // The weights have the resolution of luma, and both bytes of a pair use the one at its upper
      // left: bytes 6 and 7 of row 3 read column 6 of row 6.
      const int w = fullWeight.at(x / 2 * 2, 2 * y);
      return (a.at(x, y) * (256 - w) + b.at(x, y) * w + 128) >> 8;
    }));
  });
}

TEST(PlaneOps, SwapsPairsAndMirrorsBorders) {
  ForEachPlaneCase([](TaskPool* pool, View<uint8_t> src, View<uint8_t> dst) {
    View_Copy(src, dst);
    ImageMat_SwapBytePairs(pool, dst.as<Pixel2>());
    // With an odd width the last sample has no partner and stays: for width 5, 4 ^ 1 is 5, which
    // is cut back to 4.
    EXPECT_TRUE(FollowsRule(dst, [&](int x, int y) { return src.at(std::min(x ^ 1, src.width - 1), y); }));

    const TestPlane<uint8_t> framed(src.width + 5, src.height + 5);
    cv::Mat expected;
    // OpenCV takes top, bottom, left, right, while ImgPlane_CopyMirrorBorder takes left, right,
    // top, bottom. All four widths differ, so swapped sides would show.
    cv::copyMakeBorder(AsCvMat(src), expected, 1, 4, 2, 3, cv::BORDER_REFLECT_101);
    ImgPlane_CopyMirrorBorder(src, framed, 2, 3, 1, 4);
    EXPECT_TRUE(AreNear(AsCvMat(framed), expected));
    EXPECT_TRUE(framed.paddingIntact());
  });
}

TEST(PlaneOps, HsvAgreesWithOpenCvForEveryPairOfLevels) {
  const auto bgr = RandomPlane<Pixel3>(256, 3 * 256, 1);
  for (int y = 0; y < bgr.height; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Three successive rows share a level and move the pair on by one channel: row 4 puts x into
      // channel 1 and level 1 into channel 2. The third channel stays random.
      bgr.at(x, y)[y % 3] = static_cast<uint8_t>(x);
      bgr.at(x, y)[(y + 1) % 3] = static_cast<uint8_t>(y / 3);
    }
  }
  cv::Mat expected;
  cv::cvtColor(AsCvMat(bgr), expected, cv::COLOR_BGR2HSV);
  // The conversion runs in place and destroys its source, so the expected image has to be computed
  // first.
  ImgPlane_BGRToHSV(nullptr, bgr, bgr);
  EXPECT_TRUE(AreNear(AsCvMat(bgr), expected));
}

}  // namespace
}  // namespace zeph::test
