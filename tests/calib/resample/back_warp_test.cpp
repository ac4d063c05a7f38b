/*
 * Checks a splat, in which a source pixel is written to the 2x2 block that the engine's maps name
 * for it. The fixture fills the maps, `reference` repeats the work pixel by pixel with OpenCV, and
 * `expectWarped` compares the two for the four planes. One test warps in place, the other into a
 * separate destination through row spans, and both run at four right angles.
 */
#include "calib/resample/back_warp.h"

#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr Size kMaps{37, 22};

// Fixed seeds make two sets of the same size equal, so a fresh set can stand for the source after
// an in-place warp has overwritten it.
struct Planes {
  explicit Planes(Size size)
      : disparity(RandomPlane(size.width, size.height, 1)),
        confidence(RandomPlane<int32_t>(size.width, size.height, 2)),
        sideA(RandomPlane(size.width, size.height, 3)),
        sideB(RandomPlane(size.width, size.height, 4)) {}

  operator MatchResultPlanes() const { return {disparity, confidence, sideA, sideB}; }
  std::array<cv::Mat, 4> mats() const {
    return {AsCvMat(disparity), AsCvMat(confidence), AsCvMat(sideA), AsCvMat(sideB)};
  }

  TestPlane<uint8_t> disparity;
  TestPlane<int32_t> confidence;
  TestPlane<uint8_t> sideA, sideB;
};

Size Turned(Size size, int degree) { return degree % 180 ? Size{size.height, size.width} : size; }

class BackWarp : public testing::TestWithParam<int> {
 protected:
  /// Maps that stretch the grid beyond its frame, with jitter and a few wild entries.
  BackWarp() {
    engine.pPoolBands = TaskPool_CreateOwned(2);
    Plane<float>&xs = engine.pRectMainScaledMapX, &ys = engine.pRectMainScaledMapY;
    EXPECT_EQ(xs.allocate(kMaps) | ys.allocate(kMaps), POK);
    cv::RNG random(5);
    for (int y = 0; y < kMaps.height; ++y) {
      for (int x = 0; x < kMaps.width; ++x) {
        // x runs from about -6 to 43 on a grid 37 wide, so blocks fall off both sides. The jitter
        // also makes blocks overlap, so the order of writing shows in the result.
        xs.at(x, y) = 1.3f * x - 6 + random.uniform(0.f, 2.f);
        ys.at(x, y) = 1.3f * y - 5 + random.uniform(0.f, 2.f);
      }
    }
    xs.at(9, 9) = NAN, ys.at(12, 8) = 1e20f, xs.at(15, 7) = -INFINITY;
  }

  cv::Mat reference(const cv::Mat& src, Size size, RowRangeList spans) const {
    const int degree = GetParam();
    cv::Mat xs = AsCvMat(engine.pRectMainScaledMapX).clone(), ys = AsCvMat(engine.pRectMainScaledMapY).clone();
    for (int turned = 0; turned < degree; turned += 90) {
      // This is the canvas height before the current quarter turn: for 90 degrees and a final
      // canvas of 22x37 it is 22. A clockwise turn takes (x, y) to (height - 1 - y, x), so the two
      // maps swap roles as well as being turned.
      const int height = Turned(size, degree - turned).height;
      cv::Mat turnedX, turnedY;
      cv::rotate(ys, turnedX, cv::ROTATE_90_CLOCKWISE);
      cv::rotate(xs, turnedY, cv::ROTATE_90_CLOCKWISE);
      xs = height - 1 - turnedX, ys = turnedY;
    }
    cv::Mat dst = cv::Mat::zeros(size.height, size.width, src.type());
    for (int y = 0; y < src.rows; ++y) {
      for (int x = 0; x < src.cols; ++x) {
        const float toX = xs.at<float>(y, x), toY = ys.at<float>(y, x);
        // The negated form also skips NaN, which fails both comparisons, before the casts to int
        // below.
        if (!(std::abs(toX) < 999 && std::abs(toY) < 999) || (!spans.empty() && !spans[y].contains(x))) continue;
        const cv::Rect block = cv::Rect(int(toX), int(toY), 2, 2) & cv::Rect({}, dst.size());
        if (!block.empty()) dst(block) = cv::sum(src({x, y, 1, 1}));
      }
    }
    return dst;
  }

  void expectWarped(const Planes& actual, const Planes& source, RowRangeList spans) const {
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(AreNear(actual.mats()[i], reference(source.mats()[i], actual.sideA.size(), spans))) << "plane " << i;
    }
    EXPECT_TRUE(actual.disparity.paddingIntact() && actual.confidence.paddingIntact());
  }

  EngineContext engine;
  const Size grid = Turned(kMaps, GetParam());
};

TEST_P(BackWarp, SplatsInPlaceAndLeavesThePlanesAloneOnFailure) {
  const Planes planes(grid);
  EXPECT_EQ(Rectify_ApplyWarp(engine, planes, GetParam() + 45), POK);
  EXPECT_EQ(Rectify_ApplyWarp(engine, planes, (GetParam() + 90) % 360), PERR_INVALID_ARG);
  ExpectAllocationFailuresReported([&] { return Rectify_ApplyWarp(engine, planes, GetParam()); });
  // This holds only if the refused calls and the failed attempts above left the planes as they
  // were, because the reference splats fresh planes exactly once.
  expectWarped(planes, Planes(grid), {});
}

TEST_P(BackWarp, CarriesOnlyTheSpansOfADiagonalCanvas) {
  const Planes source(grid), destination(Turned({30, 18}, GetParam()));
  ASSERT_EQ(engine.pDiagMap2.allocate(grid.height), POK);
  for (int y = 0; y < grid.height; ++y) engine.pDiagMap2[y] = PixelSpan_Make(y, y % 7 ? grid.width - y / 3 : 0);
  ASSERT_EQ(Rectify_ApplyWarpDiagonal(engine, source, destination, GetParam()), POK);
  expectWarped(destination, source, engine.pDiagMap2.span());
}

INSTANTIATE_TEST_SUITE_P(RightAngles, BackWarp, testing::Values(0, 90, 180, 270));

}  // namespace
}  // namespace zeph::test
