/*
 * Checks the preparation before a render: binding the source and destination, allocating the work
 * images and deriving the edge mask from the map. Vozirev_SetImages has to succeed before
 * Vozirev_AllocWorkImages, which takes the size and format of the bound source.
 */
#include "support/bokeh_render.h"

namespace zeph::test {
namespace {

TEST(RenderSetup, ChoosesTheWorkSize) {
  // Normally both sides are halved and rounded down, so 81 x 63 becomes 40 x 31. Half blur halves
  // once more, full size overrides half blur, and a picture only 14 high keeps its size.
  const struct {
    Size source;
    bool halfBlur, fullSize;
    Size work;
  } cases[] = {
      {{80, 60}, false, false, {40, 30}}, {{81, 63}, false, false, {40, 31}}, {{80, 60}, true, false, {20, 15}},
      {{80, 60}, true, true, {80, 60}},   {{80, 14}, false, false, {80, 14}},
  };
  for (const auto& c : cases) {
    VozirevContext ctx;
    ctx.bHalfBlur = c.halfBlur;
    ctx.lFullSizeRender = c.fullSize;
    const TestImage image(PIXEL_NV12, c.source.width, c.source.height);
    ASSERT_EQ(Vozirev_SetImages(ctx, image, image), POK);
    ASSERT_EQ(Vozirev_AllocWorkImages(ctx, TestPlane<uint8_t>(20, 15), 0, 255, 0), POK);
    EXPECT_EQ(ctx.workSize(), c.work);
    EXPECT_EQ(cv::countNonZero(AsCvMat(ctx.work.luma.view()) != kGuardByte), 0);
    EXPECT_TRUE(Vozirev_IsEdgeMaskEmpty(ctx));
  }
}

TEST(RenderSetup, RefusesImagesThatItCannotRender) {
  const TestImage nv21(PIXEL_NV21, 32, 24), yuyv(PIXEL_YUYV, 32, 24), gray(PIXEL_GRAY, 32, 24);
  const TestPlane<uint8_t> map(8, 6);
  // The copy shares the pixels of nv21 but has its own plane pointers, so clearing one leaves nv21
  // usable.
  PlaneImage withoutChroma = nv21;
  withoutChroma.pPlane[1] = nullptr;
  VozirevContext ctx;
  // This must stay the first call, as it needs a context without images. At the end a YUYV source
  // is accepted by Vozirev_SetImages and refused only when the work images are allocated.
  EXPECT_EQ(Vozirev_AllocWorkImages(ctx, map, 0, 255, 0), PERR_INVALID_ARG);
  EXPECT_EQ(Vozirev_SetImages(ctx, gray, nv21), PERR_UNSUPPORTED);
  EXPECT_EQ(Vozirev_SetImages(ctx, nv21, yuyv), PERR_UNSUPPORTED);
  EXPECT_EQ(Vozirev_SetImages(ctx, nv21, withoutChroma), PERR_INVALID_ARG);
  EXPECT_EQ(Vozirev_SetImages(ctx, yuyv, nv21), POK);
  EXPECT_EQ(Vozirev_AllocWorkImages(ctx, map, 0, 255, 0), PERR_UNSUPPORTED);
}

TEST(RenderSetup, RebindingConvertsTheNewSourceAndRefusesAnotherSize) {
  const TestImage first(PIXEL_BGR24, 32, 24), second(PIXEL_BGR24, 32, 24), larger(PIXEL_BGR24, 64, 24);
  View_Fill(second.plane(0), 20);
  VozirevContext ctx;
  ASSERT_EQ(Vozirev_SetImages(ctx, first, first), POK);
  ASSERT_EQ(Vozirev_RebindImages(ctx, second, larger), POK);
  // Equal blue, green and red of 20 give a luma of 20, which shows that the second picture was
  // converted. The destination may change its size on rebinding, the source may not.
  EXPECT_NEAR(ctx.source.luma.at(31, 23), 20, 1);
  EXPECT_EQ(ctx.destination.luma.size(), (Size{64, 24}));
  EXPECT_EQ(Vozirev_RebindImages(ctx, larger, larger), PERR_INVALID_ARG);
  EXPECT_FALSE(Vozirev_FitsSource(ctx, second, kShineModeSource));
}

TEST(RenderSetup, EdgeMaskFollowsTheDepthEdges) {
  const LitScene scene({240, 160}, {60, 40});
  VozirevContext ctx;
  ASSERT_EQ(Vozirev_SetImages(ctx, scene.picture, scene.picture), POK);
  ASSERT_EQ(Vozirev_AllocWorkImages(ctx, scene.map, 0, 255, 0), POK);
  EXPECT_FALSE(Vozirev_IsEdgeMaskEmpty(ctx));
  // The probes share one row: an edge at 40, with flat areas at 20 and 60 on its two sides.
  EXPECT_EQ(ctx.edgeMask.at(40, 40), 255);
  EXPECT_EQ(ctx.edgeMask.at(60, 40), 0);
  EXPECT_EQ(ctx.edgeMask.at(20, 40), 0);
}

}  // namespace
}  // namespace zeph::test
