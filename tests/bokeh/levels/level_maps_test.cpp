/*
 * Runs the level stage on small synthetic pictures: disparities become level indices, a focus
 * index turns these into blur levels, focus weights and sharpness, and the levels are then
 * smoothed and refined around faces. LevelStage performs the setup calls in order, and focusAt
 * then builds the maps for a chosen point. Tests that need a special setting change the context
 * between these two steps. Other tests call the smoothing functions directly on hand-painted
 * bands, where single columns can be checked.
 */
#include "bokeh/levels/level_maps.h"

#include "bokeh/kernels/kernel_lists.h"
#include "bokeh/levels/level_smoothing.h"
#include "bokeh/setup.h"
#include "engine/image/mat_views.h"
#include "support/platform_hooks.h"
#include "support/stored_picture.h"

namespace zeph::test {
namespace {

cv::Mat Mat(ConstView<uint8_t> plane) { return AsCvMat(plane); }

/// A renderer that is ready for its level stage.
struct LevelStage {
  // Failures here are reported with EXPECT, because the ASSERT macros return from the function and
  // cannot be used in a constructor. The picture may hold two faces at most, since the
  // orientations are cut from the two entries of upright.
  explicit LevelStage(const StoredPicture& picture, int path = kRenderPathTwoLayer, int shineMode = kShineModeWork) {
    Vozirev_InitContext(ctx, pool.get());
    ctx.i32VozirevMethod = path;
    ctx.fBlurGamma = 1.2f;
    ctx.i32BlurGain = 13;
    ctx.i32BlurCap = 6;
    ctx.faceRects = picture.faces;
    ctx.faceOrientations = std::span(upright).first(picture.faces.size());
    ImageMat_InitWithData(portrait, picture.portrait.data, picture.portrait.cols, picture.portrait.rows, 0, IMT_U8C1);
    portraitRect = {0, 0, picture.map.cols, picture.map.rows};
    Vozirev_SetGuideMaps(ctx, &portraitRect, &portrait);
    EXPECT_EQ(Vozirev_SetImages(ctx, picture.source, picture.source), POK);
    EXPECT_EQ(Vozirev_AllocWorkImages(ctx, AsView(picture.map), 0, 255, shineMode), POK);
    EXPECT_EQ(Vozirev_BuildLevelIndexMap(ctx, AsView(picture.map), picture.mapScale), POK);
    // The kernel sets must match the path: the two-layer path has its own builder, which also sets
    // the layer diameters.
    EXPECT_EQ(path == kRenderPathTwoLayer ? Vozirev_BuildDiscKernelsTP(ctx, 21) : Vozirev_BuildDiscKernels(ctx, 21),
              POK);
  }

  // Takes the focus index from the index map that the constructor built, so mapX and mapY are
  // pixels of that map. The two output planes get the size of the level map.
  void focusAt(int mapX, int mapY) {
    focusWeight.create(ctx.levelMap.height, ctx.levelMap.width);
    sharpness.create(focusWeight.size());
    ASSERT_EQ(Vozirev_BuildBlurLevelMaps(ctx, ctx.levelIndexMap.at(mapX, mapY), AsView(focusWeight), AsView(sharpness)),
              POK);
  }

  // Declared ahead of ctx and so destroyed after it, because the context was given the raw pointer
  // to this pool.
  Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  std::array<int32_t, 2> upright{1, 1};
  ImageMat portrait;
  Rect portraitRect{};
  VozirevContext ctx;
  cv::Mat_<uint8_t> focusWeight, sharpness;
};

TEST(LevelIndexMap, StretchesTheDisparitiesBetweenTheirPercentiles) {
  cv::Mat_<uint8_t> ramp(1, 200), flat(1, 200, uint8_t{50});
  for (int x = 0; x < 200; ++x) ramp(x) = x;
  flat(0) = 49, flat(1) = 51;
  VozirevContext ctx;
  // The array serves as input and output: each column number is replaced by the index found there.
  const auto indices = [&](const cv::Mat& map, std::array<int, 3> columns) {
    EXPECT_EQ(Vozirev_BuildLevelIndexMap(ctx, AsView(map), 51), POK);
    for (int& column : columns) column = ctx.levelIndexMap.at(column, 0);
    return columns;
  };
  // Nearly all values are 50, so the stretched range has no width. The lone outliers must land on
  // the ends, 49 on 112 and 51 on 240, without a division by zero.
  EXPECT_EQ(indices(flat, {0, 1, 2}), (std::array{112, 240, 112}));
  // The range runs from disparity 10 to 189, which map to 112 and 240. Column 100 gives 112 + 128
  // * 90 / 179 = 176.4, stored as 176.
  EXPECT_EQ(indices(ramp, {10, 100, 189}), (std::array{112, 176, 240}));
  EXPECT_NEAR(ctx.disparityScaleSpan, 5 * 128.0 / 179, 1e-5);

  cv::Mat_<uint8_t> mask(1, 200);
  ctx.i32BlurGain = 8;
  Vozirev_BuildLowLightMask(ctx, AsView(mask), 176);
  // The focus 176 is the index of column 100 of the ramp, hence the zero there. The ends, 112 and
  // 240, are both 64 indices away, but the near side is weighted far less: 11 against 64.
  EXPECT_EQ((std::array<int, 3>{mask(0), mask(100), mask(199)}), (std::array{11, 0, 64}));

  // A depth-of-field value moves the lower end from 112 to 48, so the middle becomes 48 + 192 * 90
  // / 179 = 144.5, stored as 144.
  ctx.fDOFValue = 0.01f;
  EXPECT_EQ(indices(ramp, {10, 100, 189}), (std::array{48, 144, 240}));
}

TEST(LevelMaps, AreLeastAtTheFocusAndMonotoneOnARamp) {
  for (const Size map : {Size{80, 60}, Size{160, 120}, Size{113, 77}}) {
    for (const int shineMode : {kShineModeWork, kShineModeSource}) {
      StoredPicture picture({320, 240}, map);
      for (int x = 0; x < map.width; ++x) picture.map.col(x) = 20 + 200 * x / map.width;
      const DirtyMemory dirty(0xEE);
      LevelStage stage(picture, kRenderPathScatter, shineMode);
      // Two fifths of the map's width corresponds to column 64 of the 160 columns in the level
      // map, whatever size the disparity map has.
      stage.focusAt(map.width * 2 / 5, 10);
      for (const int y : {0, 60, 119}) {
        const uint8_t* row = stage.ctx.levelMap.row(y);
        EXPECT_EQ(row[64], 1);
        // Both ranges include column 64, so the focus itself must be the minimum of the two
        // slopes.
        EXPECT_TRUE(std::is_sorted(row + 64, row + 160) && std::is_sorted(row, row + 65, std::greater()));
        EXPECT_NEAR(row[159], stage.ctx.topLevel, 2);
        EXPECT_GT(row[0], Vozirev_GetDepthMaskThreshold(stage.ctx));
      }
      // On the far side sharpness is 127 minus the level, so level 1 gives 126. The OpenCV planes
      // are indexed by row and then column, the views by x and then y.
      EXPECT_EQ(stage.sharpness(60, 64), 126);
      EXPECT_NEAR(stage.sharpness(60, 159), 127 - stage.ctx.topLevel, 2);
      EXPECT_EQ(stage.focusWeight(60, 0), 127);
      EXPECT_EQ(stage.focusWeight(60, 159), 0);
    }
  }
}

TEST(LevelMaps, TheEdgeMedianPullsTheLevelsTowardThePicturesOutline) {
  StoredPicture picture;
  picture.map = 200;
  picture.map.colRange(0, 40) = 30;
  // The outline is given in level-map columns, and the luma has twice as many. The disparity edge
  // matches column 80, so an outline at 83 puts the tested pixel on the focused side and one at 77
  // puts it on the background side.
  const auto levelOnTheEdge = [&](int outline) {
    Mat(picture.source.plane(0)) = 200;
    Mat(picture.source.plane(0)).colRange(0, 2 * outline) = 40;
    LevelStage stage(picture);
    stage.focusAt(5, 5);
    return stage.ctx.levelMap.at(80, 60);
  };
  EXPECT_LT(levelOnTheEdge(83), 20);
  EXPECT_GT(levelOnTheEdge(77), 110);
}

TEST(LevelSmoothing, BlursTheOutlineOfTheForegroundButNotOfTheSubject) {
  const FocusResponse response =
      Vozirev_BuildFocusResponse({48, 240}, 150, {.gamma = 1, .lowerGain = 16, .lowerCap = 10});
  const auto numbers = [&](int count, bool halfSteps, bool halfBlur) {
    const LevelSmoothing plan = Vozirev_PlanSmoothing(response, count, halfSteps, halfBlur);
    return std::array{plan.radius, plan.rimRadius, plan.strongLevel, plan.nearIndex};
  };
  ASSERT_EQ(response.range.inFocus, 11);
  // The top level is the distance from the focus to the far end of the range: 240 - 150 = 90.
  ASSERT_EQ(response.range.top, 90);
  EXPECT_EQ(numbers(2, false, false), (std::array{4, 2, 30, 128}));
  // More kernels mean wider radii and a lower strong level; the near index stays at 128 in all
  // three plans.
  EXPECT_EQ(numbers(30, false, false), (std::array{9, 3, 18, 128}));
  EXPECT_EQ(numbers(30, true, true), (std::array{15, 5, 13, 128}));

  cv::Mat_<uint8_t> indices(20, 120, uint8_t{150}), levels(20, 120), weight(20, 120), sharpness(20, 120);
  // Three bands result: foreground in columns 0 to 39, the subject in focus up to 79, and
  // background from 80.
  indices.colRange(0, 40) = 48;
  indices.colRange(80, 120) = 240;
  Vozirev_MapBlurLevelsPool(nullptr, AsView(indices), response, AsView(levels), AsView(weight), AsView(sharpness));
  // Smoothing works in place, so the unsmoothed levels have to be copied first.
  const cv::Mat raw = levels.clone();
  ASSERT_EQ(
      Vozirev_SmoothLevelMaps(nullptr, nullptr, AsView(indices), Vozirev_PlanSmoothing(response, 14, false, false),
                              AsView(levels), AsView(sharpness)),
      POK);
  // Column 40 belongs to the subject, yet the foreground's blur reaches it and lifts its level to
  // about 43. Sharpness follows as 127 - 43 = 84. At the background edge, column 80, nothing may
  // change.
  EXPECT_NEAR(levels(10, 40), 43, 1);
  EXPECT_NEAR(sharpness(10, 40), 84, 1);
  EXPECT_TRUE(AreNear(levels.colRange(55, 85), raw.colRange(55, 85)));
}

TEST(LevelSmoothing, SharpnessSpreadsButNotIntoGapsAndRisesInTheSubject) {
  cv::Mat_<uint8_t> sharpness(20, 40, uint8_t{120}), subject(20, 40, uint8_t{0});
  sharpness.col(10) = 24;
  sharpness.colRange(20, 40) = 24;
  ASSERT_EQ(Vozirev_CloseSharpnessMap(nullptr, nullptr, AsView(sharpness)), POK);
  // The one-column gap at 10 rises only from 24 to 48 though both its neighbours are 120. The wide
  // soft area gives up a single column, 20, and column 21 keeps its 24.
  EXPECT_EQ((std::array<int, 3>{sharpness(5, 10), sharpness(5, 20), sharpness(5, 21)}), (std::array{48, 120, 24}));
  subject.colRange(0, 30) = 128;
  Vozirev_LiftSharpnessBySubject(nullptr, AsView(sharpness), AsView(subject));
  // Works on the closed map from above: inside the subject, columns 10 and 29 rise to 120, while
  // column 30 just outside stays at 24.
  EXPECT_EQ((std::array<int, 3>{sharpness(5, 10), sharpness(5, 29), sharpness(5, 30)}), (std::array{120, 120, 24}));
}

TEST(LevelRefiners, AcceptAFaceByWhatTheLevelsAndTheMaskShow) {
  // The verdicts are told apart by the region mask: empty, the whole body rectangle, or just the
  // part that the portrait mask covers.
  enum Verdict { kSkipped, kWholeBody, kMaskOnly };
  struct Case {
    const char* name;
    bool withMask, secondObject, maskTooWide, narrow, focusBehind;
    float dof;
    Verdict verdict;
  };
  const Case cases[] = {
      {.name = "levels alone", .verdict = kWholeBody},
      {.name = "face out of focus", .focusBehind = true, .verdict = kSkipped},
      {.name = "two regions", .secondObject = true, .verdict = kSkipped},
      {.name = "agreeing mask", .withMask = true, .verdict = kWholeBody},
      {.name = "mask picks one of two", .withMask = true, .secondObject = true, .verdict = kMaskOnly},
      {.name = "mask out of focus", .withMask = true, .maskTooWide = true, .verdict = kWholeBody},
      {.name = "neither is sound", .withMask = true, .secondObject = true, .maskTooWide = true, .verdict = kSkipped},
      {.name = "narrow face", .withMask = true, .narrow = true, .verdict = kSkipped},
      {.name = "depth of field ignores the mask", .withMask = true, .narrow = true, .dof = 0.5f, .verdict = kWholeBody},
  };
  for (const int path : {kRenderPathScatter, kRenderPathTwoLayer}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message() << test.name << " on path " << path);
      StoredPicture picture({640, 480}, {160, 120});
      picture.faces = {{60, 40, 100, 80}};  // its body spans columns 40..119 and rows 0..99
      // The mask must be taken before the second object is painted into the map. Otherwise it
      // would cover both objects and could no longer pick one of them.
      if (test.withMask) picture.portrait = picture.map == StoredPicture::kSubjectDepth;
      if (test.secondObject) picture.map({45, 2, 24, 18}) = StoredPicture::kSubjectDepth;
      if (test.maskTooWide) picture.portrait({112, 40, 18, 60}) = 255;
      LevelStage stage(picture, path);
      // These settings go in after the constructor, which initialises the context, and before
      // focusAt, which builds the maps.
      stage.ctx.lSubjectA = test.narrow;
      stage.ctx.fDOFValue = test.dof;
      // The point (80, 60) is the middle of the face; column 5 lies in the background, so focusing
      // there leaves the face blurred.
      stage.focusAt(test.focusBehind ? 5 : 80, 60);

      const VozirevContext& ctx = stage.ctx;
      EXPECT_EQ(ctx.subjectMap.at(80, 60) > 240, test.verdict != kSkipped);
      EXPECT_EQ(ctx.subjectMap.at(57, 10), 0) << "neither the second object nor the background";
      // The region mask has twice the resolution of the subject map, so (160, 120) is the face's
      // middle (80, 60). Likewise (200, 10) is (100, 5), inside the body but off the subject, and
      // (160, 220) is row 110, below the body's last row 99.
      EXPECT_EQ(ctx.subjectRegionMask.at(160, 120), test.verdict == kSkipped ? 0 : 255);
      EXPECT_EQ(ctx.subjectRegionMask.at(200, 10), test.verdict == kWholeBody ? 255 : 0);
      EXPECT_EQ(ctx.subjectRegionMask.at(160, 220), 0) << "below the body";
      if (test.verdict == kWholeBody) {
        // With a depth-of-field value the scatter path leaves the levels inside the outline low;
        // the two-layer path spreads the blur in either case.
        const bool spreads = test.dof == 0 || path == kRenderPathTwoLayer;
        EXPECT_EQ(ctx.levelMap.at(2 * 50, 120) > 20, spreads) << "the blur reaches into the outline";
      }
    }
  }
}

}  // namespace
}  // namespace zeph::test
