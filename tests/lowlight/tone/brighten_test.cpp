/*
 * Compares the brightening stage with a slow reference that treats one sample at a time, over the
 * pixel layouts and the grid scales of the log maps. Test scenes are generated from a fixed seed,
 * the tables are built as the stage would build them, and both results must agree exactly. The
 * coarse grids are reached by calling a layout's worker directly, which overwrites its input. The
 * remaining tests cover the public entry: BGR, bright frames, refused sizes, progress and abort,
 * and running out of memory.
 */
#include "lowlight/tone/brighten.h"

#include "lowlight/tone/log_maps.h"
#include "lowlight/tone/map_pyramid.h"
#include "lowlight/tone/tone_analysis.h"
#include "lowlight/tone/workers.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

struct Layout {
  // One test parameter: a pixel format, a height that suits it, and the worker that handles it.
  uint32_t format;
  int height;
  Result (*worker)(const BrightenJob&);
};

// GoogleTest finds this by argument lookup and uses it to print the parameter of a failing test.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.format; }

// Gives luma, u and v as start and step, so that the code below can address planar, semi-planar
// and packed frames alike.
BrightenChannels ChannelsOf(const PlaneImage& image) { return BrightenFrame_Channels(BrightenFrame_FromImage(image)); }

/// Dark noise that gets lighter to the right, with a few highlights; chroma within `colourRange` of grey.
TestImage DarkScene(uint32_t format, int width, int height, int colourRange, int padding = 6) {
  TestImage image(format, width, height, padding);
  const BrightenChannels channels = ChannelsOf(image);
  // The seed is fixed, so two calls with the same arguments give identical images. Tests that work
  // in place rely on this for their untouched copy.
  cv::RNG random(3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Columns 90 and 187 are highlights in an image 270 wide; the rest stays between 4 and 64.
      channels.luma.row(y)[x * channels.luma.step] = x % 97 == 90 ? 250 : 4 + 50 * x / width + random.uniform(0, 12);
      for (const BrightenChannel& chroma : {channels.u, channels.v}) {
        // Pixels that share a chroma sample overwrite each other here, and the last one stays.
        chroma.row(y)[x / 2 * chroma.step] = 128 + random.uniform(-colourRange, colourRange + 1);
      }
    }
  }
  return image;
}

/// The value of a coarse map for a block of 2 x 2 pixels: halfway means toward the next cell to the right and then
/// toward the next row, halved again for the quarters at grid scale 3. Below the last whole row of cells, that row.
int InterpolatedCell(const Plane<int16_t>& map, int frameHeight, int gridScale, int blockX, int blockY) {
  // A cell covers 2 blocks at scale 2 and 4 at scale 3. For 103 rows at scale 3 there are 12 whole
  // rows of cells, so the last index is 11.
  const int blocksPerCell = 1 << (gridScale - 1), lastWholeRow = std::max((frameHeight >> gridScale) - 1, 0);
  const auto between = [&](int from, int to, int phase) {
    // Halves the interval once per bit of the phase. From 0 to 100 at phase 3 of 4, the first step
    // gives 50 and the second 75. Each step rounds down, so a single weighted mean could differ by
    // one.
    for (int half = blocksPerCell / 2; half > 0; half /= 2) {
      const int middle = (from + to) >> 1;
      (phase >= half ? from : to) = middle;
      phase %= half;
    }
    return from;
  };
  const auto inRow = [&](int y) {
    const int x = blockX / blocksPerCell;
    // The last column has no right neighbour and is interpolated with itself.
    return between(map.at(x, y), map.at(std::min(x + 1, map.width - 1), y), blockX % blocksPerCell);
  };
  const int y = std::min(blockY / blocksPerCell, lastWholeRow);
  return y < lastWholeRow ? between(inRow(y), inRow(y + 1), blockY % blocksPerCell) : inRow(y);
}

/// One sample at a time, with the differences between the layouts spelt out.
void NaiveBrighten(const PlaneImage& src, const PlaneImage& dst, const ToneState& tone, const int16_t* gains,
                   int gridScale = 1) {
  const uint32_t format = src.u32Format;
  const bool nv = PixelFormat_IsSemiPlanar420(format), i420 = format == PIXEL_I420, yuyv = format == PIXEL_YUYV;
  const bool perBlock = format == PIXEL_I422H || format == PIXEL_SP422, coarse = gridScale > 1;
  // Layouts that set one gain per block work on the unmapped luma; the others go through the tone
  // curve first.
  const ToneLuts& luts = perBlock ? Tone_IdentityLuts() : tone.luts;
  LogMaps maps;
  ASSERT_EQ(LowLight_BuildLogMaps(nullptr, nullptr, BrightenFrame_FromImage(src), luts.log, 80, gridScale, maps), POK);
  // Both maps are smoothed in place, with their own settings for the mean of the semi-planar
  // layouts. The base map stays as built.
  LowLight_SmoothPyramid(nullptr, nullptr, maps.deviation, maps.deviation, {90, 90, 80, 2});
  LowLight_SmoothPyramid(nullptr, nullptr, maps.mean, maps.mean, {90, 90, nv ? 70 : 80, nv ? 5 : 2});
  // The mean of the frame's log level, raised by 1024, and the log of the white level. A white
  // factor of 17408 selects entry 174.
  const int target = (tone.lLogMean + 1024 + Tone_IdentityLuts().log[(tone.lWhiteFactor + 50) / 100]) >> 1;
  const auto cell = [&](const Plane<int16_t>& map, int x, int y) -> int64_t {
    return coarse ? InterpolatedCell(map, src.i32Height, gridScale, x / 2, y / 2) : map.at(x / 2, y / 2);
  };

  // A coarse grid renews the border weights only at the first image row of a cell, from the third row of cells on, and
  // only where the table row differs from that of the cell above; a block row uses those of the cell row before it.
  const int cellSide = 1 << gridScale, lastWholeRow = std::max((src.i32Height >> gridScale) - 1, 0);
  const auto borderRow = [&](int y) {
    if (!coarse) return y & ~1;
    const auto tableRow = [&](int row) { return LowLight_BorderTableRow(tone.borderWeights, row, src.i32Height); };
    if (y < 2) return 0;
    // At scale 2, rows 8 and 9 still use the weights of row 0, and row 10 is the first that can
    // use those of row 8. If the table row did not change there, the search goes on upwards to the
    // last change.
    for (int row = std::min((y / 2 - 1) / (cellSide / 2), lastWholeRow - 1); row >= 2; --row) {
      if (tableRow(row * cellSide) != tableRow((row - 1) * cellSide)) return row * cellSide;
    }
    return 0;
  };
  // Which samples feel the border weights depends on layout and grid: semi-planar luma only on the
  // fine grid, its chroma on both, and YUYV only on the coarse ones.
  const bool borderOnLuma = coarse ? yuyv : nv, borderOnChroma = nv || (coarse && yuyv);
  const int chromaDarkPasses = i420 || (coarse && nv) ? 2 : 1;

  const BrightenChannels in = ChannelsOf(src), out = ChannelsOf(dst);
  // 1024 is a factor of 1, so the layouts without border weights can share the same formula.
  std::vector<uint16_t> border(src.i32Width, 1024);
  const auto gainAt = [&](int x, int y, int darkPasses, bool byBorder) {
    const int64_t l = luts.log[in.luma.at(x, y)], mean = cell(maps.mean, x, y);
    // Detail is amplified where the deviation is small. A deviation of 896 gives 3 * 896 / 8 = 336
    // and k = 1024, which keeps the detail as it is. The deviation must be at least 3, or the
    // shift leaves a zero divisor.
    const int64_t k = std::lround(344064.0 / (3 * cell(maps.deviation, x, y) >> 3));
    // The index is signed, as the table is addressed from its centre. Taking off 256, a gain of 1,
    // leaves just the change, so the steps below weaken the effect and not the pixel.
    int64_t extra = gains[(target - l + ((l - cell(maps.base, x, y)) * k >> 10)) >> 1] - 256;
    if (byBorder) extra = extra * border[x & ~1] >> 10;
    // Holds back the lift in very dark places, where noise dominates. The factor goes from a
    // quarter at mean 0 to exactly 1 at 32, so there is no jump at the limit. Two passes apply it
    // squared.
    for (; darkPasses > 0 && mean < 32; --darkPasses) extra = extra * (256 + 24 * mean) >> 10;
    return extra + 256;
  };
  for (int y = 0; y < src.i32Height; ++y) {
    if (borderOnLuma || borderOnChroma)
      LowLight_BorderWeightRow(border, tone.borderWeights, borderRow(y), src.i32Height);
    for (int x = 0; x < src.i32Width; ++x) {
      // At coarse grid scales the first pixel of a block sets the gain of all four.
      const int gainX = perBlock || coarse ? x & ~1 : x, gainY = perBlock || coarse ? y & ~1 : y;
      // The gain curve is looked up at the first pixel of the block for these layouts, and at the
      // pixel itself for the others.
      const int curveX = perBlock || (coarse && yuyv) ? x & ~1 : x, curveY = perBlock || (coarse && yuyv) ? y & ~1 : y;
      // Both factors are fixed-point: the curve has 14 fraction bits, and the product keeps the 8
      // of the gain.
      const int64_t gain =
          gainAt(gainX, gainY, 1, borderOnLuma) * tone.gainCurve[luts.luma[in.luma.at(curveX, curveY)]] >> 14;
      out.luma.row(y)[x * in.luma.step] = SaturateCast<uint8_t>(gain * luts.luma[in.luma.at(x, y)] >> 8);

      // Chroma takes its gain from the first luma pixel of the samples it belongs to. Only fine
      // YUYV keeps a gain per row.
      const int chromaY = nv || i420 || coarse ? y & ~1 : gainY;
      // A saturation of 32 is neutral after the shift by 5, so 40 means 1.25 times the colour.
      const int64_t scale = gainAt(x & ~1, chromaY, chromaDarkPasses, borderOnChroma) * tone.lSaturation >> 5;
      const auto scaled = [&](int colour) {
        // Scales the distance from grey. Adding 128 rounds to nearest, since the shift drops 8
        // bits.
        return SaturateCast<uint8_t>((((colour - 128) * scale + 128) >> 8) + 128);
      };
      // Pixels sharing a chroma sample compute the same value, so repeated writes agree. This
      // needs `dst` to be separate from `src`, because later pixels read the source again.
      out.u.row(y)[x / 2 * in.u.step] = scaled(in.u.at(x / 2, y));
      out.v.row(y)[x / 2 * in.v.step] = scaled(in.v.at(x / 2, y));
    }
  }
}

Result Brighten(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst, const BrightenParam& param,
                BrightenProgress progress = {}) {
  const BrightenFrame in = BrightenFrame_FromImage(src), out = BrightenFrame_FromImage(dst);
  return LowLight_Brighten(nullptr, pool, &in, &param, &out, progress);
}

/// The tables that the stage makes for a light level.
struct Tables {
  Tables(const PlaneImage& image, const ToneState& settings, int lightLevel) : tone(settings) {
    // Has to come first: the gain table below depends on the dark percentage found here. A light
    // level of 160 with 50 % dark pixels gives a light of 4.
    EXPECT_EQ(LowLight_AnalyseTone(nullptr, BrightenFrame_FromImage(image), tone, true), POK);
    LowLight_BuildBorderWeightTable(PlaneImage_Size(image), tone.borderWeights, true, 0.7f, 0.8f);
    LowLight_BuildDarkRegionTable(tone);
    EXPECT_EQ(LowLight_BuildGainTable(nullptr, lightLevel / 20.0 * (tone.lDarkPercent / 100.0f), gains), POK);
  }
  ToneState tone;
  ToneGainTable gains;
};

class BrightenLayouts : public testing::TestWithParam<Layout> {
 protected:
  const Layout layout = GetParam();
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
};
// The 4:2:0 layouts need even heights. The odd ones of the other layouts leave a row over that
// fills neither a block nor a grid cell.
INSTANTIATE_TEST_SUITE_P(
    All, BrightenLayouts,
    testing::Values(Layout{PIXEL_NV21, 262, LowLight_BrightenNV}, Layout{PIXEL_NV12, 100, LowLight_BrightenNV},
                    Layout{PIXEL_I420, 102, LowLight_BrightenI420}, Layout{PIXEL_I422H, 101, LowLight_BrightenI422},
                    Layout{PIXEL_SP422, 103, LowLight_BrightenSP422}, Layout{PIXEL_YUYV, 131, LowLight_BrightenYUYV},
                    Layout{PIXEL_YUYV_ALT, 100, LowLight_BrightenPackedAlt}));

TEST_P(BrightenLayouts, MatchesANaiveReferenceFromMildToFullStrength) {
  for (const auto& [lightLevel, colourRange] : {std::pair{30, 20}, {160, 127}}) {
    const TestImage src = DarkScene(layout.format, 270, layout.height, colourRange);
    // The padding differs from that of the source, so a worker that uses one stride for both
    // images fails.
    const TestImage actual(layout.format, 270, layout.height, 14), expected(layout.format, 270, layout.height);
    ASSERT_EQ(Brighten(pool.get(), src, actual, {.lLightLevel = lightLevel, .lSaturation = 40, .lSceneContrast = 20}),
              POK);
    // These are the settings the stage should derive from the parameters above; the scene contrast
    // of 20 becomes 128 + 20.
    const Tables tables(src, {.lSaturation = 40, .lContrast = 148, .lDarkRegionMode = 1}, lightLevel);
    NaiveBrighten(src, expected, tables.tone, tables.gains.centre());
    EXPECT_TRUE(AreEqual(actual, expected));
    EXPECT_TRUE(actual.paddingIntact());
  }
}

TEST_P(BrightenLayouts, CoarseGridsMatchANaiveReference) {
  for (const int gridScale : {2, 3}) {
    // The worker overwrites its frame, so the reference and the tables read a second, identical
    // scene.
    const TestImage src = DarkScene(layout.format, 270, layout.height, 90);
    const TestImage image = DarkScene(layout.format, 270, layout.height, 90),
                    expected(layout.format, 270, layout.height);
    const Tables tables(src, {.lSaturation = 40, .lContrast = 148, .lDarkRegionMode = 1}, 120);
    const BrightenFrame frame = BrightenFrame_FromImage(image);
    ASSERT_EQ(layout.worker({nullptr, pool.get(), frame, tables.tone, tables.gains.centre(), {}, gridScale}), POK);
    NaiveBrighten(src, expected, tables.tone, tables.gains.centre(), gridScale);
    EXPECT_TRUE(AreEqual(image, expected)) << gridScale;
    EXPECT_TRUE(image.paddingIntact());
  }
}

TEST_P(BrightenLayouts, EveryGridScaleLiftsAFlatGreyToTheSameGrey) {
  const auto flatGrey = [&](uint8_t level) {
    // A colour range of 0 makes the chroma neutral, so only the luma has to be replaced.
    TestImage image = DarkScene(layout.format, 134, layout.height, 0);
    const BrightenChannel luma = ChannelsOf(image).luma;
    for (int y = 0; y < image.i32Height; ++y) {
      for (int x = 0; x < image.i32Width; ++x) luma.row(y)[x * luma.step] = level;
    }
    return image;
  };
  uint8_t lifted = 0;
  for (const int gridScale : {1, 2, 3}) {
    const TestImage image = flatGrey(30);
    Tables tables(image, {}, 40);
    // Replaces the table from the constructor by one with the flag off, since weights that fall
    // towards the edges would keep a flat image from staying flat.
    LowLight_BuildBorderWeightTable(PlaneImage_Size(image), tables.tone.borderWeights, false, 0.7f, 1);
    const BrightenFrame frame = BrightenFrame_FromImage(image);
    ASSERT_EQ(layout.worker({nullptr, pool.get(), frame, tables.tone, tables.gains.centre(), {}, gridScale}), POK);
    // The fine grid runs first and sets the level that the coarse ones must reach.
    if (gridScale == 1) lifted = ChannelsOf(image).luma.at(0, 0);
    EXPECT_GT(lifted, 60);
    EXPECT_TRUE(AreEqual(image, flatGrey(lifted))) << gridScale;
    EXPECT_TRUE(image.paddingIntact());
  }
}

TEST(Brighten, BgrScalesAllChannelsAlike) {
  const TestImage image(PIXEL_BGR24, 41, 33);
  View_Fill(image.plane(0).as<Pixel3>(), {10, 20, 40});
  ASSERT_EQ(Brighten(nullptr, image, image, {.lLightLevel = 40}), POK);
  const Pixel3 pixel = image.plane(0).as<Pixel3>().at(40, 32);
  EXPECT_GT(pixel[0], 15);
  // The input ratio of red to blue is 4, and a common gain must keep it apart from rounding.
  EXPECT_NEAR(pixel[2], 4 * pixel[0], 3);
}

TEST(Brighten, ABrightFrameIsOnlyCopiedUnlessSaturationIsAsked) {
  const TestImage src(PIXEL_NV21, 64, 48), dst(PIXEL_NV21, 64, 48, 10);
  FillRandom(src.plane(0), 4, 150, 200);
  View_Fill(src.plane(1), 148);
  // The return value says that no brightening took place, yet the destination must still receive
  // the pixels.
  EXPECT_EQ(Brighten(nullptr, src, dst, {.lLightLevel = 200}), kBrightenNothingToDo);
  EXPECT_TRUE(AreEqual(dst, src));
  EXPECT_EQ(Brighten(nullptr, src, dst, {.lSaturation = 99}), POK);
  EXPECT_TRUE(AreNear(AsCvMat(dst.plane(0)), AsCvMat(src.plane(0))));
  // The input is 20 above grey and the result 30 above, a factor of 1.5. That is 48 / 32, so the
  // 99 asked for has been limited.
  EXPECT_EQ(dst.plane(1).at(9, 9), 158);
}

TEST(Brighten, RefusesUnusableFramesAndSurvivesTinyOnes) {
  const auto run = [](uint32_t format, int width, int height) {
    const TestImage image(format, width, height);
    FillRandom(image.plane(0), 5, 0, 40);
    return Brighten(nullptr, image, image, {.lLightLevel = 200});
  };
  // 4:2:0 needs even sides, and a width of 2 is too narrow. A height of 2, or of 1 for YUYV, is
  // accepted.
  EXPECT_EQ(run(PIXEL_NV21, 17, 16), PERR_INVALID_ARG);
  EXPECT_EQ(run(PIXEL_NV21, 16, 17), PERR_INVALID_ARG);
  EXPECT_EQ(run(PIXEL_NV21, 2, 16), PERR_INVALID_ARG);
  EXPECT_EQ(run(PIXEL_RGBA32, 16, 16), PERR_INVALID_ARG);
  EXPECT_EQ(run(PIXEL_GRAY, 16, 16), PERR_UNSUPPORTED);
  EXPECT_EQ(run(PIXEL_NV21, 40, 2), POK);
  EXPECT_EQ(run(PIXEL_YUYV, 4, 1), POK);
  EXPECT_EQ(Brighten(nullptr, TestImage(PIXEL_NV21, 16, 16), TestImage(PIXEL_NV12, 16, 16), {}), PERR_INVALID_ARG);
}

TEST(Brighten, ReportsProgressAndStopsWhenAsked) {
  struct Listener {
    int64_t stopAt;
    std::vector<int64_t> heard;
  };
  const auto listen = [](int64_t percent, void*, void* userData) -> int64_t {
    // The list has no lock, so the test relies on reports that do not overlap, even with a pool of
    // four.
    static_cast<Listener*>(userData)->heard.push_back(percent);
    // A nonzero return asks the stage to stop. With -1 as the mark no percentage matches, and the
    // run goes to its end.
    return percent == static_cast<Listener*>(userData)->stopAt;
  };
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const TestImage src = DarkScene(PIXEL_YUYV, 64, 100, 9), dst(PIXEL_YUYV, 64, 100);
  Listener patient{-1}, impatient{30};
  EXPECT_EQ(Brighten(pool.get(), src, dst, {.lLightLevel = 50}, {listen, &patient}), POK);
  EXPECT_EQ(patient.heard, (std::vector<int64_t>{10, 20, 30, 41, 51, 60, 70, 80, 90, 100}));
  EXPECT_EQ(Brighten(pool.get(), src, dst, {.lLightLevel = 50}, {listen, &impatient}), kBrightenAborted);
  // After a stop at 30 the destination holds the plain copy of the source, with no pixel
  // brightened yet.
  EXPECT_TRUE(AreEqual(dst, src));
}

TEST(Brighten, RunsOutOfMemoryBeforeItTouchesAPixel) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const TestImage original = DarkScene(PIXEL_NV21, 64, 48, 9), image = DarkScene(PIXEL_NV21, 64, 48, 9);
  ExpectAllocationFailuresReported([&] {
    // Runs at the start of each call and so checks what the failed call before it left behind. A
    // successful call does change the image, so it has to be the last.
    EXPECT_TRUE(AreEqual(image, original));
    return Brighten(pool.get(), image, image, {.lLightLevel = 50});
  });
}

}  // namespace
}  // namespace zeph::test
