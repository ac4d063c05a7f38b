/*
 * Checks how the kernel builders turn a radius, a diameter or a shape image into lists of
 * rectangles. The tests paint the rectangles back into a cell grid, so symmetry, overlap and area
 * are judged on pixels and not on the rectangle lists. The remaining checks pin the diameters
 * chosen for the full-size and half-size sets, and the way a shape image is first centred and then
 * cut into kernels.
 */
#include "support/bokeh_render.h"

namespace zeph::test {
namespace {

// Adds one per covering rectangle, so an overlap shows up as 2 and a hole as 0. The kernel's
// origin lands on cell (radius, radius); a rectangle reaching past the radius makes OpenCV reject
// the region.
cv::Mat Draw(const DiscKernel& kernel) {
  cv::Mat cells = cv::Mat::zeros(2 * kernel.radius + 1, 2 * kernel.radius + 1, CV_8U);
  for (const Rect& rect : kernel.rectangles) {
    cells({rect.left + kernel.radius, rect.top + kernel.radius, Rect_Width(rect), Rect_Height(rect)}) += 1;
  }
  return cells;
}

TEST(DiscKernel, IsASymmetricDiscOfFewDisjointRectangles) {
  for (int radius = 1; radius <= 40; ++radius) {
    SCOPED_TRACE(radius);
    DiscKernel kernel;
    ASSERT_EQ(Vozirev_BuildDiscKernel(kernel, 100, radius), POK);
    const cv::Mat cells = Draw(kernel);
    cv::Mat turned;
    cv::flip(cells, turned, -1);
    EXPECT_TRUE(AreNear(turned, cells));
    // A cell covered twice holds 2 and drops out of this count, so overlapping rectangles cannot
    // add up to the stated area unnoticed.
    EXPECT_EQ(cv::countNonZero(cells == 1), kernel.area);
    EXPECT_NEAR(std::sqrt(kernel.area / CV_PI), radius, 0.6);
    EXPECT_LE(kernel.rectangles.size(), 1.2 * radius + 3);
  }
}

TEST(DiscKernel, ListsFollowTheDiameter) {
  const auto diameters = [](const VozirevKernelSet& set) {
    return std::array{set.diameter, set.count(), set.layerDiameterA, set.layerDiameterB};
  };
  StageContext ctx({16, 12}, nullptr);
  ASSERT_EQ(Vozirev_BuildDiscKernels(ctx, 70), POK);
  // An even diameter is raised to the next odd one, 70 to 71, and a set holds (diameter - 1) / 2
  // kernels: 35 here. The smallest set is diameter 3 with one kernel.
  EXPECT_EQ(diameters(ctx.fullSize), (std::array{71, 35, 0, 0}));
  EXPECT_EQ(diameters(ctx.halfSize), (std::array{35, 17, 0, 0}));
  ASSERT_EQ(Vozirev_BuildDiscKernels(ctx, 1), POK);
  EXPECT_EQ(diameters(ctx.fullSize), (std::array{3, 1, 0, 0}));
  EXPECT_EQ(diameters(ctx.halfSize), (std::array{3, 1, 0, 0}));
  ASSERT_EQ(Vozirev_BuildDiscKernelsTP(ctx, 35), POK);
  EXPECT_EQ(diameters(ctx.fullSize), (std::array{23, 11, 23, 21}));
  EXPECT_EQ(diameters(ctx.halfSize), (std::array{11, 5, 11, 11}));
}

TEST(BokehShape, IsCentredOnItsBalanceRowAndCutIntoKernels) {
  cv::Mat shape = cv::Mat::zeros(21, 21, CV_8U), centred = shape.clone();
  // The parts fill rows 1 to 5, whose middle is row 3. Moving them down by 7 puts that on row 10,
  // the middle of 21; the columns stay where they are.
  for (const cv::Rect part : {cv::Rect{0, 1, 8, 5}, {12, 1, 3, 5}}) {
    shape(part) = 255;
    centred(part + cv::Point(0, 7)) = 255;
  }
  StageContext ctx({16, 12}, nullptr, kRenderPathGather);
  ASSERT_EQ(Vozirev_SetShapeImage(ctx, AsView(shape)), POK);
  EXPECT_TRUE(AreNear(AsCvMat(ctx.shapeImage.view()), centred));

  ASSERT_EQ(Vozirev_BuildShapeKernels(ctx, 21, 0), POK);
  EXPECT_TRUE(AreNear(Draw(ctx.fullSize.kernels.back()) * 255, centred));
  EXPECT_EQ(ctx.fullSize.kernels.front().area, 5) << "a size without any run falls back to the disc";
}

}  // namespace
}  // namespace zeph::test
