/*
 * Runs the whole matcher through StereoResult::match and checks what a caller sees: accuracy on
 * synthetic scenes, repeatable output, refused arguments and reported allocation failures. Most
 * tests take a StereoStageInput from a scene, change the fields under test and match. The last two
 * call the range and work size functions directly and compare them with fixed numbers.
 */
#include "stereo/stereo.h"

#include "stereo/pipeline/output_planes.h"
#include "support/images.h"
#include "support/platform_hooks.h"
#include "support/stereo_scene.h"

namespace zeph::test {
namespace {

void ExpectSameResults(const StereoResult& a, const StereoResult& b) {
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.offset, b.offset);
  // The planes are reached through member pointers, so one loop body serves them all.
  for (const auto plane :
       {&StereoResult::checked, &StereoResult::raw, &StereoResult::confidence, &StereoResult::texture}) {
    EXPECT_TRUE(AreNear(AsCvMat((a.*plane).view()), AsCvMat((b.*plane).view())));
  }
}

TEST(Stereo, RecoversTwoPlanes) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  const TwoPlaneScene scene({300, 180}, 6, 29);
  const DiamondRegion diamond(scene.size);
  const std::vector<PointPair> points = scene.points(150);
  // Both loops build a fresh input for each combination, because restricting it to the diamond
  // changes it in place.
  for (const bool ranged : {false, true}) {
    for (const int pointCount : {0, 150}) {
      SCOPED_TRACE(testing::Message() << "ranged " << ranged << ", points " << pointCount);
      StereoStageInput input = scene.input();
      if (ranged) diamond.restrict(input);
      input.points = points.data();
      input.pointCount = pointCount;
      StereoResult result;
      ASSERT_EQ(result.match(pool.get(), input), POK);
      EXPECT_GE(result.shareCorrect(scene, input.rowRanges), 0.95);
      EXPECT_GT(result.confidence.view<int32_t>().at(165, 90), 0);
      if (!ranged) continue;
      // This pixel near the top left corner is only checked when the rows are restricted. Its raw
      // disparity and texture are expected to add up to zero.
      EXPECT_EQ(result.raw.view().at(30, 20) + result.texture.view().at(30, 20), 0);
    }
  }
}

TEST(Stereo, RecoversNegativeDisparitiesFromNV21AndAPaddedAuxWithTheWideCensus) {
  const TwoPlaneScene scene({200, 90}, -12, 3);
  ImageMat chroma, aux;
  // One interleaved pair for each 2 by 2 block of the 200 by 90 luma, hence 45 rows of 100. The
  // constant fill leaves no detail in the chroma to match on.
  ASSERT_EQ(ImageMat_Create(chroma, 45, 100, IMT_U8C2), POK);
  ImageMat_SetTo(chroma, {128, 128});
  ASSERT_EQ(ImageMat_CopyMakeBorder(scene.aux, aux, 3, 4, 11, 5, IMB_REPLICATE), POK);
  // The right and bottom ends are exclusive: 211 - 11 = 200 columns and 93 - 3 = 90 rows give back
  // the scene inside its padding.
  const Rect crop{11, 3, 211, 93};
  StereoStageInput input = scene.input();
  input.chroma = &chroma;
  input.aux = &aux;
  input.cropRect = &crop;
  StereoResult result;
  ASSERT_EQ(result.match(nullptr, input, STEREO_MODE_SEMI_GLOBAL, STEREO_COST_WIDE_CENSUS), POK);
  EXPECT_GE(result.shareCorrect(scene), 0.95);
}

TEST(Stereo, TinyImagesMatchWithoutReadingUnwrittenMemory) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  for (const Size size : {Size{2, 3}, Size{5, 70}, Size{141, 7}, Size{67, 45}}) {
    ImageMat luma, chroma, aux;
    ASSERT_EQ(ImageMat_CreateFromSize(luma, size, IMT_U8C1), POK);
    ASSERT_EQ(ImageMat_CreateFromSize(aux, size, IMT_U8C1), POK);
    ASSERT_EQ(ImageMat_CreateFromSize(chroma, size, IMT_U8C2), POK);
    unsigned seed = 0;
    for (ImageMat* image : {&luma, &chroma, &aux}) FillRandom(image->view(), ++seed, 110, 140);
    // Coordinates that are not finite, huge or outside the image must neither fail the match nor
    // make its result vary.
    const PointPair points[] = {{NAN, 1e30f, 0, 0}, {-5, 3, 1, 1}, {33, 22, INFINITY, 22}};
    StereoStageInput input{.luma = &luma, .chroma = &chroma, .aux = &aux, .minDisparityHint = -50, .rangeHint = 35};
    input.points = points;
    input.pointCount = 3;
    const DiamondRegion diamond(size);
    // The unrestricted pass has to come first, as the input stays restricted once the diamond is
    // applied.
    for (const bool ranged : {false, true}) {
      if (ranged) diamond.restrict(input);
      StereoResult results[2];
      for (const int i : {0, 1}) {
        // The same input is matched with memory prefilled with 0 and then with 255. A result that
        // depended on bytes nobody wrote would differ between the two runs.
        const DirtyMemory dirty(i * 255);
        ASSERT_EQ(results[i].match(pool.get(), input), POK);
      }
      ExpectSameResults(results[0], results[1]);
    }
  }
}

TEST(Stereo, RefusesWhatDoesNotFitAndLeavesTheOutputsAlone) {
  const TwoPlaneScene scene({40, 20}, 1, 4), wider({44, 20}, 1, 4);
  const DiamondRegion diamond(scene.size), widerDiamond(wider.size);
  // With exclusive ends, the first two are 40 columns wide like the luma, but the second ends at
  // column 46 of an image 44 wide. The third has only 38 columns.
  const Rect inside{2, 0, 42, 20}, outside{6, 0, 46, 20}, narrow{0, 0, 38, 20};
  ImageMat twoRows, twoChromaRows;
  ASSERT_EQ(ImageMat_Create(twoRows, 2, 40, IMT_U8C1), POK);
  ASSERT_EQ(ImageMat_Create(twoChromaRows, 2, 40, IMT_U8C2), POK);
  // Each entry spoils a valid input in one respect. The crop named inside is refused only in
  // combination with row ranges, and images of two rows are too low, while the tiny image test
  // accepts three.
  const std::function<void(StereoStageInput&)> faults[] = {
      [&](auto& input) { input.chroma = &wider.chroma; },
      [&](auto& input) { input.aux = &wider.aux; },
      [&](auto& input) { input.aux = &wider.aux, input.cropRect = &outside; },
      [&](auto& input) { input.cropRect = &narrow; },
      [&](auto& input) { input.aux = &wider.aux, input.cropRect = &inside, diamond.restrict(input); },
      [&](auto& input) { widerDiamond.restrict(input); },
      [&](auto& input) { input.pointCount = -1; },
      [&](auto& input) { input.luma = input.aux = &twoRows, input.chroma = &twoChromaRows; },
  };
  // One result serves all the refused calls, so the final check that its plane is empty covers
  // every one of them.
  StereoResult result;
  for (const auto& fault : faults) {
    StereoStageInput input = scene.input();
    fault(input);
    EXPECT_EQ(result.match(nullptr, input), PERR_INVALID_ARG) << "fault " << &fault - faults;
  }
  EXPECT_EQ(result.match(nullptr, scene.input(), STEREO_MODE_SEMI_GLOBAL, 5), PERR_INVALID_ARG);
  EXPECT_EQ(result.match(nullptr, scene.input(), STEREO_MODE_BLOCK, STEREO_COST_CENSUS), PERR_INVALID_ARG);
  EXPECT_EQ(result.match(nullptr, scene.input(), 6), PERR_UNSUPPORTED);
  EXPECT_TRUE(result.checked.empty());
}

TEST(Stereo, ReportsEveryFailedAllocation) {
  const TwoPlaneScene scene({64, 48}, 2, 6);
  const DiamondRegion diamond(scene.size);
  const std::vector<PointPair> points = scene.points(4);
  StereoStageInput input = scene.input();
  diamond.restrict(input);
  input.points = points.data();
  input.pointCount = 4;
  // Each call gets a new StereoResult, so that buffers kept from an earlier call cannot spare it
  // an allocation.
  ExpectAllocationFailuresReported([&] { return StereoResult().match(nullptr, input); });
}

TEST(Stereo, RangesFollowTheHintsAndThenWhatWasFound) {
  // The expected minimum is the low hint less 15, held between -60 and 0. The count is a multiple
  // of 16, from 32 to 128, that reaches 8 past the high hint where the limit allows: a hint of 23
  // needs 0 to 31 and gets 32, while 24 needs one more and gets 48.
  const std::tuple<int, int, DisparityRange> searches[] = {
      {20, 23, {0, 32}},           {20, 24, {0, 48}},    {5, 93, {-10, 112}},
      {5, 94, {-10, 128}},         {-30, -6, {-45, 48}}, {INT32_MIN, INT32_MIN, {-60, 32}},
      {-50, INT32_MAX, {-60, 128}}};
  for (const auto& [low, high, expected] : searches) EXPECT_EQ(Stereo_GetSearchRange(low, high), expected) << high;

  // Found bounds are in sixteenths. A low of -40 is -2.5, rounded down to -3, and less 15 gives
  // -18, unless the searched minimum of -16 is higher. The count is a multiple of 8 that reaches 7
  // past the high bound: 112 needs 0 to 119, so 120, and 113 needs 128. The last row has its
  // bounds reversed and must still give a usable range.
  const std::tuple<DisparityBounds, DisparityRange, DisparityRange> results[] = {
      {{-40, 0}, {-16, 128}, {-16, 24}},      {{-40, 0}, {-60, 128}, {-18, 32}},
      {{240, 112 * 16}, {-9, 128}, {0, 120}}, {{240, 113 * 16}, {-9, 128}, {0, 128}},
      {{239, 44 * 16}, {-3, 48}, {-1, 48}},   {{32767, -32768}, {-9, 48}, {0, 16}}};
  for (const auto& [found, searched, expected] : results) EXPECT_EQ(Stereo_GetResultRange(found, searched), expected);
}

TEST(Stereo, WorkSize) {
  StereoMatchParam param;
  ASSERT_EQ(Stereo_SetMatchParams(&param, STEREO_MODE_SEMI_GLOBAL), POK);
  // Results, planes, the point check as the hungriest step, and the margin.
  EXPECT_EQ(Stereo_GetMatcherWorkSize(750, 1000, &param), 5'250'000 + 7'978'000 + 5'261'112 + 4'194'304);
  param.kind = 5;
  // An unknown kind gives 0, but a missing parameter block gives the largest 32-bit value.
  EXPECT_EQ(Stereo_GetMatcherWorkSize(750, 1000, &param), 0);
  EXPECT_EQ(Stereo_GetMatcherWorkSize(750, 1000, nullptr), 0xFFFFFFFF);
}

}  // namespace
}  // namespace zeph::test
