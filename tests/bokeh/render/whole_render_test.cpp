/*
 * Runs the complete renderer from a source picture and a map to a finished picture, over a table
 * of render paths, sizes, pixel formats and effects. A test initialises a fresh context for a
 * path, lets the table row change its settings, and only then renders, since the initialisation
 * comes first and the row overrides it. The parameterised test checks the picture itself; the
 * others reuse the same steps for in-place rendering, tiny pictures and failing allocations.
 */
#include "base/convert/convert.h"
#include "engine/image/plane_ops.h"
#include "support/bokeh_render.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr Size kEven{320, 240}, kOdd{323, 241}, kMap{80, 60};
constexpr int kDiameter = 15;

// One row of the table. The defaults give an even NV21 picture with unchanged settings, and
// resultSize follows size unless a row sets it, so size has to be declared before it.
struct RenderCase {
  const char* name;
  int path;
  Size size = kEven;
  uint32_t from = PIXEL_NV21, to = PIXEL_NV21;
  void (*configure)(VozirevContext&) = [](VozirevContext&) {};
  Size resultSize = size;
};

void ShineAtSource(VozirevContext& ctx) { ctx.i32ShineMode = kShineModeSource; }
void ShineNowhere(VozirevContext& ctx) { ctx.i32ShineMode = 2; }
void HalfBlur(VozirevContext& ctx) { ctx.bHalfBlur = ctx.bColorSpot = ctx.i32ZoomEffectFlag = true; }
void CapturePolicy(VozirevContext& ctx) { ctx.i32CapturePolicyFlag = true, ctx.noise.mode = 1; }
void DepthOfField(VozirevContext& ctx) { ctx.fDOFValue = 0.3f, ctx.noise = {.mode = 2, .grainStrength = 0.5f}; }
void FullSize(VozirevContext& ctx) { ctx.lFullSizeRender = ctx.bColorSpot = true, ShineAtSource(ctx); }
void ArtBokeh(VozirevContext& ctx) {
  ctx.i32RenderVariant = kRenderVariantArtBokeh;
  ctx.i32RenderTuneA = 200;
  ctx.i32RenderTuneB = 2;
}

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores. The last row alone asks for a result of another size than its source, 400 x 300
// from 320 x 240.
const RenderCase kCases[] = {
    {"Gather", 0},
    {"GatherShine", 0, kEven, PIXEL_NV12, PIXEL_NV12, ShineAtSource},
    {"GatherArt", 0, kEven, PIXEL_NV21, PIXEL_NV12, ArtBokeh},
    {"Scatter", 1},
    {"ScatterShineOdd", 1, kOdd, PIXEL_NV12, PIXEL_BGR24, ShineAtSource},
    {"ScatterHalfBlur", 1, kEven, PIXEL_NV12, PIXEL_NV21, HalfBlur},
    {"ScatterHalfBlurOdd", 1, kOdd, PIXEL_RGB24, PIXEL_RGB24, HalfBlur},
    {"ScatterPolicy", 1, kEven, PIXEL_NV21, PIXEL_NV21, CapturePolicy},
    {"ScatterDepthOfField", 1, kEven, PIXEL_NV21, PIXEL_NV21, DepthOfField},
    {"ScatterFullSize", 1, kEven, PIXEL_NV21, PIXEL_NV21, FullSize},
    {"TwoLayer", 2},
    {"TwoLayerOdd", 2, kOdd, PIXEL_BGR24, PIXEL_NV12},
    {"TwoLayerShine", 2, kEven, PIXEL_NV21, PIXEL_NV21, ShineAtSource},
    {"TwoLayerNoShine", 2, kEven, PIXEL_NV21, PIXEL_RGB24, ShineNowhere},
    {"TwoLayerHalfBlur", 2, kEven, PIXEL_NV21, PIXEL_NV21, HalfBlur},
    {"TwoLayerArt", 2, kEven, PIXEL_NV21, PIXEL_NV21, ArtBokeh},
    {"TwoLayerDepthOfField", 2, kEven, PIXEL_NV21, PIXEL_NV21, DepthOfField},
    {"TwoLayerEnlarged", 2, kEven, PIXEL_NV21, PIXEL_NV21, CapturePolicy, {400, 300}},
};

// Between NV12 and NV21 the planes are copied and at most the chroma bytes swapped, which loses
// nothing; other pairs go through the general converter. A failed conversion is recorded, but the
// image is still returned, because a function with a result cannot use ASSERT.
TestImage Converted(const PlaneImage& image, uint32_t format) {
  TestImage converted(format, image.i32Width, image.i32Height);
  if (PixelFormat_IsSemiPlanar420(format) && PixelFormat_IsSemiPlanar420(image.u32Format)) {
    PlaneImage_CopyPlanes(image, converted);
    if (format != image.u32Format) ImageMat_SwapBytePairs(nullptr, converted.plane(1).as<Pixel2>());
  } else {
    EXPECT_EQ(ImgCvt_Convert(&image, &converted), PRIM_OK);
  }
  return converted;
}

class WholeRender : public testing::TestWithParam<RenderCase> {};

TEST_P(WholeRender, KeepsTheSubjectBlursTheRestAndReadsNoStaleMemory) {
  const RenderCase& c = GetParam();
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const LitScene scene(c.size, kMap);
  const TestImage source = Converted(scene.picture, c.from);
  // Renders once with the given stale byte, which also seeds the old content of the destination.
  // Two calls with different bytes must agree, so a result that depends on leftover memory or on
  // unwritten destination pixels shows up as a difference.
  const auto render = [&](uint8_t stale) {
    const DirtyMemory dirty(stale);
    TestImage result(c.to, c.resultSize.width, c.resultSize.height);
    result.fillRandom(stale);
    VozirevContext ctx;
    InitRenderContext(ctx, pool.get(), c.path);
    c.configure(ctx);
    EXPECT_EQ(RenderPicture(ctx, source, scene.map, kDiameter, result), POK);
    EXPECT_TRUE(result.paddingIntact());
    // The last byte of an odd chroma row is no whole pair, and is left alone.
    if (!result.plane(1).empty() && c.resultSize.width % 2) AsCvMat(result.plane(1)).col(c.resultSize.width - 1) = 0;
    return result;
  };
  const TestImage rendered = render(0x00);
  EXPECT_TRUE(AreEqual(render(0xFF), rendered));

  // Whatever format was rendered, the checks below read NV21, so one set of limits serves the
  // whole table.
  const TestImage result = Converted(rendered, PIXEL_NV21);
  const cv::Mat luma = AsCvMat(result.plane(0));
  cv::Mat sharp;
  // Only an enlarged result differs in size from the source; the sharp reference is scaled to
  // match it.
  cv::resize(AsCvMat(scene.picture.plane(0)), sharp, luma.size());
  // The middle fifth in both directions, for 320 x 240 the 64 x 48 pixels from (128, 96), must
  // stay as sharp as the source.
  const cv::Rect subject(luma.cols * 2 / 5, luma.rows * 2 / 5, luma.cols / 5, luma.rows / 5);
  EXPECT_TRUE(AreNear(luma(subject), sharp(subject), c.from == PIXEL_RGB24 ? 8 : 4));  // four colour conversions
  cv::Scalar mean, spread;
  // The left quarter is background: blurring has to keep its mean brightness while it flattens the
  // spread.
  cv::meanStdDev(luma({0, 0, luma.cols / 4, luma.rows - 1}), mean, spread);
  EXPECT_NEAR(mean[0], 80, 2.5);
  EXPECT_LT(spread[0], 5) << "of 29 in the source";
  const cv::Scalar colour = cv::mean(AsCvMat(result.plane(1).as<Pixel2>()));
  EXPECT_LT(cv::norm(colour - cv::Scalar(100, 150)), 3);
}

INSTANTIATE_TEST_SUITE_P(, WholeRender, testing::ValuesIn(kCases), [](const auto& test) { return test.param.name; });

TEST(WholeRenderLimits, TheDestinationMayBeTheSource) {
  const LitScene scene(kEven, kMap);
  const TestImage apart(PIXEL_NV21, kEven.width, kEven.height);
  // The order matters: the second pass overwrites the source, so the separate result has to be
  // rendered first. A TestImage is const here, yet its pixels can still be written.
  for (const TestImage* result : {&apart, &scene.picture}) {
    VozirevContext ctx;
    InitRenderContext(ctx, nullptr, kRenderPathTwoLayer);
    ASSERT_EQ(RenderPicture(ctx, scene.picture, scene.map, kDiameter, *result), POK);
  }
  EXPECT_TRUE(AreEqual(scene.picture, apart));
}

TEST(WholeRenderLimits, TinyPicturesSurviveHugeKernels) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  for (const Size size : {Size{2, 2}, {3, 50}, {50, 3}, {9, 9}, {17, 19}}) {
    // Only the path, formats and settings of a row are used here. Its sizes are ignored, so the
    // enlarging row renders at the source size too. The diameter of 70 exceeds both sides of all
    // five pictures.
    for (const RenderCase& c : kCases) {
      // This skips 9 x 9 and 17 x 19, while 3 x 50 still runs although its width is odd, because
      // one side is no more than 8.
      if (c.path == kRenderPathGather && size.width > 8 && size.height > 8) continue;  // odd: refused
      TestImage source(c.from, size.width, size.height), result(c.to, size.width, size.height);
      source.fillRandom(2);
      VozirevContext ctx;
      InitRenderContext(ctx, pool.get(), c.path);
      c.configure(ctx);
      EXPECT_EQ(RenderPicture(ctx, source, RandomPlane(8, 8, 3), 70, result), POK) << c.name << " " << size.width;
      EXPECT_TRUE(result.paddingIntact());
    }
  }
}

TEST(WholeRenderLimits, EveryFailedAllocationIsReported) {
  const LitScene scene({65, 48}, {16, 12});
  const TestImage result(PIXEL_BGR24, 65, 48);
  for (const int path : {kRenderPathScatter, kRenderPathTwoLayer}) {
    // The context is created inside the callback, so a call never inherits buffers from an earlier
    // one. The scene and the result are made outside, which keeps their allocations out of the
    // test.
    ExpectAllocationFailuresReported([&] {
      VozirevContext ctx;
      InitRenderContext(ctx, nullptr, path);
      ctx.bColorSpot = true;
      return RenderPicture(ctx, scene.picture, scene.map, 7, result);
    });
  }
}

}  // namespace
}  // namespace zeph::test
