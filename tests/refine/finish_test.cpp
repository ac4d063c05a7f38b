/*
 * Checks the finishing steps of the refinement, first one by one on small maps and then as a
 * chain. The maps hold a few flat levels, low for near and high for far, so results can be stated
 * pixel by pixel. RunEveryStep passes views of one fixture through the steps, which change its
 * images in place, and the last two tests use it with extreme boxes, empty maps and failing
 * allocations.
 */
#include "refine/finish/finish.h"

#include <climits>

#include "refine/finish/line_fit.h"
#include "support/platform_hooks.h"
#include "support/refine_scene.h"

namespace zeph::test {
namespace {

TEST(LineFit, IgnoresOutliersAndCrossesLinesOfEitherForm) {
  std::vector<Point> shallow{{3, 30}, {9, -20}, {15, 40}}, upright;
  // The inliers follow y = 5 + x / 2 behind three stray points, and the upright line is x = 40, so
  // they cross at (40, 25). The line y = 65 - x below passes through the same point.
  for (int i = 0; i < 12; ++i) shallow.push_back({2 * i, 5 + i}), upright.push_back({40, i});
  const std::optional<EdgeLine> first = DispRefine_FitLineRansac(shallow), second = DispRefine_FitLineRansac(upright);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->alongX && !second->alongX);
  for (const auto& crossing : {DispRefine_CrossLines(*first, *second), DispRefine_CrossLines(*second, *first),
                               DispRefine_CrossLines(*first, {true, -1, 65})}) {
    ASSERT_TRUE(crossing);
    EXPECT_FLOAT_EQ(crossing->x, 40);
    EXPECT_FLOAT_EQ(crossing->y, 25);
  }
  // x = 2y + 7 is parallel to the first line, so nothing crosses. One point, or the same point
  // twice, gives no direction to fit.
  EXPECT_FALSE(DispRefine_CrossLines(*first, {false, 2, 7}));
  EXPECT_FALSE(DispRefine_FitLineRansac(std::vector<Point>{{1, 1}}));
  EXPECT_FALSE(DispRefine_FitLineRansac(std::vector<Point>{{1, 1}, {1, 1}}));
}

TEST(NearWedges, ABluntedTipIsRestoredUnlessThereIsABody) {
  RefineFixture scene({400, 300}, 200);
  scene.disparity.rowRange(148, 300) = 40;
  cv::fillConvexPoly(scene.disparity, std::vector<cv::Point>{{186, 148}, {214, 148}, {200, 56}}, 40);
  const cv::Mat1b pointed = scene.disparity.clone();
  scene.disparity.rowRange(0, 80) = 200;
  const cv::Mat1b blunted = scene.disparity.clone();

  scene.bodies.resize(1);
  ASSERT_EQ(DispRefine_FillNearWedges(nullptr, scene.maps(), scene.scene()), POK);
  EXPECT_TRUE(AreNear(scene.disparity, blunted));
  scene.bodies.clear();
  ASSERT_EQ(DispRefine_FillNearWedges(nullptr, scene.maps(), scene.scene()), POK);
  EXPECT_EQ(scene.disparity(65, 200), 40);
  cv::Mat1b withRim;
  // Eroding takes the lowest value within 3 rows and 2 columns, which widens the near wedge by
  // that much. The fill may not put near values beyond this rim.
  cv::erode(pointed, withRim, cv::Mat1b::ones(7, 5));
  EXPECT_EQ(cv::countNonZero(scene.disparity < withRim), 0);
}

TEST(FarSpeckles, SmallIslandsInTheNearAreaTakeTheMedian) {
  cv::Mat1b map(160, 120, 40), near(map.size());  // bands of 20 rows
  map.rowRange(120, 160) = 200;
  const cv::Rect small(10, 22, 8, 8), large(30, 22, 13, 5), acrossBands(60, 50, 4, 20), atBorder(0, 82, 4, 4);
  for (const cv::Rect& island : {small, large, acrossBands, atBorder}) map(island) = 200;
  EXPECT_EQ(DispRefine_BuildNearMask(nullptr, AsView(map), AsView(near)), 93);
  // The small island has 64 pixels and goes, the large one has 65 and stays. The one across bands
  // has 80, but the band border at row 60 splits it into two parts of 40. The one touching column
  // 0 stays despite its 16 pixels.
  cv::Mat1b expected = map.clone();
  expected(small) = 40;
  expected(acrossBands) = 40;
  DispRefine_RemoveFarSpeckles(TaskPool_CreateOwned(4).get(), AsView(map), AsView(near), true);
  EXPECT_TRUE(AreNear(map, expected));
}

TEST(HandDetail, NarrowFarGapsComeBackAroundAHand) {
  cv::Mat1b median(60, 100, 40);
  median.rowRange(30, 60) = 160;
  cv::Mat1b before = median.clone(), expected = median.clone();
  // A gap returns when it is more than 20 levels above the median: 61 against 40 does, 60 does
  // not. The third gap is deep enough but lies outside both hand boxes.
  before(cv::Rect(20, 15, 2, 10)) = 61;
  before(cv::Rect(30, 15, 2, 10)) = 60;
  before(cv::Rect(70, 15, 2, 10)) = 160;
  expected(cv::Rect(20, 15, 2, 10)) = 61;
  const Rect hands[] = {{200, 200, 220, 220}, {20, 15, 40, 45}};
  ASSERT_EQ(DispRefine_RestoreHandDetail(nullptr, AsView(before), AsView(median), {hands, nullptr, 2}), POK);
  EXPECT_TRUE(AreNear(median, expected));
}

TEST(FaceBlend, TheHeadTakesSolvedOrUnsolvedValues) {
  const auto blended = [](const std::function<void(RefineFixture&)>& change) {
    RefineFixture scene({200, 150}, 200);
    scene.addPerson({70, 30, 130, 150}, {80, 40, 120, 80}, 60);
    cv::Mat1b unsolved = scene.disparity.clone(), solved = scene.disparity.clone();
    // At x = 90 both inputs hold 80. At 100 and 110 they hold 60 and 180, and the mask of 160 set
    // at 110 moves the result from 60 to 70.
    unsolved(50, 90) = solved(50, 90) = 80;
    scene.person(50, 90) = 100;
    solved(50, 100) = solved(50, 110) = 180;
    scene.person(50, 110) = 160;
    scene.disparity = 100;
    change(scene);
    EXPECT_EQ(DispRefine_BlendFaceRegion(nullptr, AsView(unsolved), AsView(solved), scene.maps(), scene.scene()), POK);
    return scene.disparity;
  };
  const cv::Mat1b map = blended([](RefineFixture&) {});
  EXPECT_EQ(map(50, 90), 80);
  EXPECT_EQ(map(50, 100), 60);
  EXPECT_EQ(map(50, 110), 70);
  EXPECT_EQ(cv::countNonZero(map != 100), 3);

  // Row 60 runs through the centre of the face. With sideB and the person mask low there, even the
  // corner pixel takes the 200 of the inputs.
  const auto unmarkCentre = [](RefineFixture& scene) {
    scene.sideB.row(60) = 2;
    scene.person.row(60) = 16;
  };
  EXPECT_EQ(blended(unmarkCentre)(0, 0), 200);
  EXPECT_EQ(cv::countNonZero(blended([](RefineFixture& scene) { scene.faces.resize(2); }) != 100), 0);
  EXPECT_EQ(cv::countNonZero(blended([](RefineFixture& scene) { scene.faces[0] = {210, 0, 260, 50}; }) != 100), 0);
}

TEST(RunDBF, RecoversTwoLayersWithTheStepOnTheColourEdge) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  RefineFixture scene({320, 240}, 200);
  scene.addPerson({107, 53, 211, 240}, {130, 60, 190, 120}, 60);
  const cv::Mat1b truth = scene.disparity.clone();
  scene.addTexture(16);
  scene.disparity(cv::Rect(211, 53, 6, 187)) = 60;  // bleeding, which the matcher distrusts
  scene.confidence(cv::Rect(211, 53, 6, 187)) = 500;
  scene.damage(0.15, 0.02);
  scene.faces.clear();
  EXPECT_EQ(DispRefine_RunDBF(pool.get(), nullptr, nullptr, scene.maps(), scene.scene(), {}), PERR_INVALID_ARG);
  ASSERT_EQ(DispRefine_RunDBF(pool.get(), nullptr, scene.grid(pool.get()).get(), scene.maps(), scene.scene(), {}), POK);

  cv::Mat1b nearEdge, error;
  // The gradient is nonzero within 2 pixels of the step, so the limit of 5 levels applies to the
  // pixels outside that strip.
  cv::morphologyEx(truth, nearEdge, cv::MORPH_GRADIENT, cv::Mat1b::ones(5, 5));
  cv::absdiff(scene.disparity, truth, error);
  EXPECT_LE(cv::norm(error, cv::NORM_INF, nearEdge == 0), 5);
}

Result RunEveryStep(TaskPool* pool, const RefineFixture& fixture) {
  const RefineMaps maps = fixture.maps();
  const RefineScene scene = fixture.scene();
  NarrowFlags flags;
  RETURN_IF_FAILED(DispRefine_AnalyseSubject(pool, maps, scene, flags));
  RETURN_IF_FAILED(DispRefine_BuildSubjectMask(pool, maps, scene, {170, 2, 110, 130, 170, 6, 110, 110}));
  RETURN_IF_FAILED(DispRefine_FilterRegions(pool, maps, scene.gray, 170));
  RETURN_IF_FAILED(DispRefine_ApplyPortraitMask(pool, maps, scene, true));
  DispRefine_AttenuateCorners(maps.confidence, scene.faces, true);
  // FilterRegions can leave a confidence of 0, which becomes 1 here before the solve uses the
  // confidences as weights.
  DispRefine_FixZeroWeights(maps.confidence);
  const Owned<GuideGrid> grid = fixture.grid(pool);
  return grid ? DispRefine_RunDBF(pool, nullptr, grid.get(), maps, scene, {true, true}) : Result{PERR_NO_MEMORY};
}

TEST(Refinement, TakesTinyAndEmptyMapsWithBoxesAnywhere) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  // One box starts above and left of the map, one lies beyond it, one has its right edge left of
  // its left edge, and the last is too wide for an int.
  const Rect boxes[] = {{-20, -20, 9, 9}, {500, 500, 600, 600}, {30, 30, 10, 10}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}};
  int orientation = 0;
  for (const cv::Size size : {cv::Size(2, 2), {7, 13}, {65, 47}}) {
    for (const Rect& box : boxes) {
      for (const bool empty : {false, true}) {
        RefineFixture scene(size, 0);
        if (!empty) FillRandom(AsView(scene.disparity), 1);
        FillRandom(AsView(scene.person), 2);
        scene.faces = scene.hands = {box};
        scene.orientations[0] = orientation++ % 5;
        EXPECT_EQ(RunEveryStep(pool.get(), scene), POK) << size << " " << box.left;
      }
    }
  }
}

TEST(Refinement, SurvivesFailingAllocations) {
  ExpectAllocationFailuresSurvived([] {
    RefineFixture scene({32, 26}, 200);
    scene.addPerson({10, 5, 22, 26}, {12, 6, 20, 14}, 60);
    scene.hands = scene.faces;
    return RunEveryStep(nullptr, scene);
  });
  ExpectAllocationFailuresReported([] {
    const RefineFixture scene({32, 26}, 200);
    const Owned<GuideGrid> grid = scene.grid(nullptr);
    return grid ? DispRefine_RunDBF(nullptr, nullptr, grid.get(), scene.maps(), scene.scene(), {})
                : Result{PERR_NO_MEMORY};
  });
}

}  // namespace
}  // namespace zeph::test
