/*
 * Runs the disparity driver on rendered stereo frames of one known person and checks the map,
 * masks, error codes, stage log and memory it leaves. A Portrait renders the frames, fills the
 * parameters, sets up an engine with calibration and two segmentation models, and calls the driver
 * for its angle; the checks then read the results straight from the engine. An engine keeps its
 * nets between runs, so a test that needs a clean start makes a new one. The brightness test
 * builds its own frames and uses an engine without models.
 */
#include "engine/drivers/disparity.h"

#include <mutex>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "engine/context/lifecycle.h"
#include "engine/drivers/calibration_setup.h"
#include "engine/drivers/settings.h"
#include "support/calibration_blob.h"
#include "support/painted_model.h"
#include "support/platform_hooks.h"
#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{400, 300};
constexpr Rect kPerson{80, 60, 240, 270};
constexpr Rect kFace{130, 70, 190, 130};
// The second hand lies wholly outside the 400 by 300 frame, so a run must count one hand.
constexpr std::array kHands{Rect{200, 180, 260, 240}, Rect{900, 900, 990, 990}};
constexpr Rect kBody{70, 50, 250, 280};

/// A red card, off centre, with a face and a hand on it.
struct Portrait {
  explicit Portrait(int degree = 0, int32_t code = 1) : faceCode(code), frames(Render(degree)) {
    // The parameters point at faceCode, handValues and bodyScore of this very object. A copied or
    // moved Portrait would still point at the members of the first one.
    param = {degree, 70, {&kFace, &faceCode, 1}, {kHands.data(), handValues.data(), 2}, {&kBody, &bodyScore, 1}};
  }

  static StereoFrames Render(int degree) {
    StereoScene scene = CardScene(kFrame, degree);
    scene.cards = {scene.cards[0], {{0.2, 0.2, 0.4, 0.7}, 14, kPersonU, kPersonV}};
    return RenderStereoScene(scene);
  }

  Owned<EngineContext> makeEngine(int parallelMode, const SegModelLoader* portraitModel = kRedModel,
                                  const SegModelLoader* handModel = kRedModel) const {
    Owned<EngineContext> engine;
    EXPECT_EQ(Engine_Create(kEngineDepthAndRefocus, engine), POK);
    engine->pCaliData = engine->pCaliDataWork = CalibrationParams(IdealPair(kFrame, param.lImgDegre));
    engine->i32SegParallelMode = parallelMode;
    EXPECT_EQ(VLMZPH_SetDeepPortraitSegmentationModel(engine.get(), kPortraitSegModelId, portraitModel), POK);
    EXPECT_EQ(VLMZPH_SetFaceSegmentationModel(engine.get(), kHandSegModelId, handModel), POK);
    return engine;
  }

  Result run(EngineContext& engine) const {
    const auto driver =
        DispDriver_IsRightAngle(param.lImgDegre) ? VLMZPH_CalcDisparityMap : VLMZPH_CalcDisparityMap_Diagonal;
    return driver(&engine, &frames.main, &frames.aux, &param);
  }

  int32_t faceCode;
  std::array<int32_t, 2> handValues{};
  float bodyScore = 1;
  StereoFrames frames;
  DisparityParam param;
};

cv::Rect AsCvRect(const Rect& rect) { return {rect.left, rect.top, Rect_Width(rect), Rect_Height(rect)}; }

// Intersection over union with kPerson, which covers 160 * 210 = 33600 pixels: exactly the person
// gives 33600 / (33600 + 33600 - 33600) = 1, an empty mask 0. The mask must have the size of the
// frame.
double OverlapWithPerson(const cv::Mat& mask) {
  const int inside = cv::countNonZero(mask(AsCvRect(kPerson)));
  return inside / static_cast<double>(cv::countNonZero(mask) + AsCvRect(kPerson).area() - inside);
}

// Lower values are nearer in this map, so the person lies below the middle of the range, for
// instance below 20 if it runs from 10 to 30.
cv::Mat NearHalf(const EngineContext& engine) {
  return AsCvMat(engine.pMatDisparity.view()) < (engine.i32DispMin + engine.i32DispMax) / 2;
}

// A failed run still publishes a map of full size, marked ready and all zero. The ASSERT leaves
// this helper but not the calling test.
void ExpectMapOfFailedRun(const EngineContext& engine) {
  EXPECT_TRUE(engine.bDisparityReady);
  ASSERT_EQ(engine.pMatDisparity.size(), kFrame);
  EXPECT_EQ(cv::countNonZero(AsCvMat(engine.pMatDisparity.view())), 0);
  EXPECT_TRUE(engine.pMatPortraitMask.empty());
  EXPECT_EQ(engine.i32FaceNum, 0);
  EXPECT_EQ(engine.i32MapScale, 0);
}

/// The stage lines of a run, as the engine hands them to its callback: those of the driver's thread in order, those of
/// the task beside it sorted.
class StageLines {
 public:
  StageLines() {
    driverThread = std::this_thread::get_id();
    // The lambda has no captures, so what it writes to is static and two StageLines at once would
    // share their lines. It keeps the format string as it is and ignores the arguments.
    EngineLog_SetCallback([](const char* tag, const char* format, va_list) {
      const std::lock_guard lock(mutex);
      EXPECT_STREQ(tag, "VLMZPH_C");
      (std::this_thread::get_id() == driverThread ? driver : beside).emplace_back(format);
      return 0;
    });
  }
  ~StageLines() {
    EngineLog_SetCallback(nullptr);
    driver.clear();
    beside.clear();
  }

  std::vector<std::string> ofDriver() const { return driver; }
  std::vector<std::string> ofTask() const {
    std::vector<std::string> sorted = beside;
    std::ranges::sort(sorted);
    return sorted;
  }

 private:
  static inline std::mutex mutex;
  static inline std::thread::id driverThread;
  static inline std::vector<std::string> driver, beside;
};

TEST(DisparityDriver, LogsEachFinishedStageOnceAndInOrder) {
  using Lines = std::vector<std::string>;
  const Lines afterMatching{"CSD end \n", "SDRF end \n", "DBF end \n", "DDRF end \n", "CD all end \n"};
  const auto driverLines = [&](const Lines& first) {
    Lines lines = first;
    lines.insert(lines.end(), {"RSR end \n", "EPRT end \n", "CDM end \n"});
    lines.insert(lines.end(), afterMatching.begin(), afterMatching.end());
    return lines;
  };
  const Lines besideEverything{"ADS end \n", "ICF end \n", "ICF end \n", "SRE end \n"};
  const struct {
    int degree, mode;
    Lines driver, task;
  } cases[] = {
      {0, 0, driverLines({"CCD end \n"}), {"ICF end \n"}},
      {0, 1, driverLines({"CCD end \n", "PSPP end \n"}), {"ADS end \n", "ICF end \n"}},
      {0, 2, driverLines({"CCD end \n", "PSP end \n"}), besideEverything},
      {100, 2, {"PSP end \n"}, besideEverything},  // the diagonal driver logs only the segmentation's stages
  };
  for (const auto& [degree, mode, driver, task] : cases) {
    SCOPED_TRACE(testing::Message() << "degree " << degree << ", mode " << mode);
    const Portrait portrait(degree);
    const auto engine = portrait.makeEngine(mode);
    // Listening starts after the engine is set up and stops before it is destroyed, as locals go
    // in reverse order, so just the run is recorded.
    const StageLines lines;
    ASSERT_EQ(portrait.run(*engine), POK);
    EXPECT_EQ(lines.ofDriver(), driver);
    EXPECT_EQ(lines.ofTask(), task);
  }
}

TEST(DisparityDriver, MaskFacesAndMapComeBackInTheCallersOrientation) {
  for (const auto& [degree, code] : {std::pair{0, 2}, {90, 1}, {90, 3}, {180, 4}, {270, 2}}) {
    SCOPED_TRACE(testing::Message() << "degree " << degree << ", code " << code);
    const Portrait portrait(degree, code);
    const auto engine = portrait.makeEngine(2);
    ASSERT_EQ(portrait.run(*engine), POK);
    EXPECT_EQ(engine->arcFace[0], kFace);
    EXPECT_EQ(engine->ai32FaceOrient[0], code);
    EXPECT_EQ(engine->i32HandNum, 1);

    // The stored mask covers just rcPortraitMask. crop is a window into stored, and since it
    // already has the size and type that resize needs, the pixels land in stored itself; outside
    // the window it stays zero.
    cv::Mat stored = cv::Mat::zeros(kFrame.height, kFrame.width, CV_8U),
            crop = stored(AsCvRect(engine->rcPortraitMask));
    cv::resize(AsCvMat(engine->pMatPortraitMask.view()), crop, crop.size());
    EXPECT_LT(crop.cols, kFrame.width);
    EXPECT_GT(OverlapWithPerson(stored > 128), 0.95);
    EXPECT_GT(OverlapWithPerson(AsCvMat(engine->pMatSegMask.view()) > 128), 0.95);
    EXPECT_GT(OverlapWithPerson(NearHalf(*engine)), 0.9);
  }
}

TEST(DisparityDriver, ParallelModesAgreeAlsoWhenANetFails) {
  for (const int degree : {90, 100}) {
    const Portrait portrait(degree);
    cv::Mat expected;
    for (const int mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "degree " << degree << ", mode " << mode);
      auto engine = portrait.makeEngine(mode);
      if (mode == 1) engine->pPortraitSegNet.reset();  // so that the run makes its own
      ASSERT_EQ(portrait.run(*engine), POK);
      // Mode 0 supplies the map that the other modes are held against, so it must stay first.
      if (mode == 0) expected = AsCvMat(engine->pMatDisparity.view()).clone();
      EXPECT_TRUE(AreNear(AsCvMat(engine->pMatDisparity.view()), expected));
      EXPECT_GT(OverlapWithPerson(NearHalf(*engine)), 0.9);

      for (const auto& [first, second] : {std::pair{kFailingModel, kRedModel}, {kRedModel, kFailingModel}}) {
        // A new engine for each failing pair, because a net left from the good run would be kept
        // and hide the failing loader.
        engine = portrait.makeEngine(mode, first, second);
        EXPECT_EQ(portrait.run(*engine), PERR_UNSUPPORTED);
        ExpectMapOfFailedRun(*engine);
      }
    }
  }
}

TEST(DisparityDriver, ANetIsKeptWhileItsModelStaysTheSame) {
  const Portrait portrait;
  const auto engine = portrait.makeEngine(2);
  // The id decides, not the loader: under the same id the net stays and the failing loader goes
  // unnoticed. The other id below forces a new net, and the run fails.
  ASSERT_EQ(VLMZPH_SetDeepPortraitSegmentationModel(engine.get(), kPortraitSegModelId, kFailingModel), POK);
  EXPECT_EQ(portrait.run(*engine), POK);
  ASSERT_EQ(VLMZPH_SetDeepPortraitSegmentationModel(engine.get(), kHandSegModelId, kFailingModel), POK);
  EXPECT_EQ(portrait.run(*engine), PERR_UNSUPPORTED);
  EXPECT_EQ(VLMZPH_SetFaceSegmentationModel(engine.get(), 0, kRedModel), PERR_INVALID_ARG);
  EXPECT_EQ(engine->pFaceSegNet, nullptr);
}

TEST(DisparityDriver, OnlyRightAnglesHaveABudget) {
  // 360 describes the same orientation as 0, yet its run is expected to finish under the budget
  // that stops the run at 0.
  for (const int degree : {0, 360}) {
    const Portrait portrait(degree);
    const auto engine = portrait.makeEngine(2);
    VLMZPH_SetCheckTime(engine.get(), 1, 0);
    EXPECT_EQ(portrait.run(*engine), degree == 0 ? PERR_TIME_EXCEEDED : POK);
    if (degree == 0) ExpectMapOfFailedRun(*engine);
  }
}

TEST(DisparityDriver, WorksWithoutCalibrationAndWithAPaddedAuxImage) {
  Portrait portrait(90);
  portrait.param.faceParam = {};
  for (const bool calibrated : {false, true}) {
    SCOPED_TRACE(calibrated);
    const auto engine = portrait.makeEngine(2);
    engine->bPadAux = calibrated;
    if (!calibrated) engine->pCaliData = engine->pCaliDataWork = std::nullopt;
    ASSERT_EQ(portrait.run(*engine), POK);
    EXPECT_GT(OverlapWithPerson(NearHalf(*engine)), 0.85);
  }
}

// The brightness statistics sample every second row and column from the top-left corner. The aux frame is the main
// one, but dark where both are even, so a turn made before the match would show the statistics a frame that needs none.
TEST(DisparityDriver, MatchesTheAuxBrightnessBeforeTurning) {
  constexpr Size kLarge{1040, 780};  // the largest frame that is worked on at its own size
  TestImage main(PIXEL_NV21, kLarge.width, kLarge.height), aux(PIXEL_NV21, kLarge.width, kLarge.height);
  cv::Mat blocks(kLarge.height / 10, kLarge.width / 10, CV_8U);
  cv::randu(blocks, 60, 140);
  cv::resize(blocks, AsCvMat(main.plane(0)), AsCvMat(main.plane(0)).size(), 0, 0, cv::INTER_NEAREST);
  for (int y = 0; y < kLarge.height; ++y) {
    for (int x = 0; x < kLarge.width; ++x) {
      const uint8_t level = main.plane(0).at(x, y);
      // A level of 90 becomes 30 at (0, 0) and stays 90 at (1, 0). As both sides of the frame are
      // even, a clockwise quarter turn takes the dark (0, 0) to (779, 0), an odd column that the
      // sampling skips.
      aux.plane(0).at(x, y) = x % 2 == 0 && y % 2 == 0 ? level / 3 : level;
    }
  }
  for (const TestImage* frame : {&main, &aux}) View_Fill(frame->plane(1), 128);

  const auto turnedImages = [&](int degree) {
    Owned<EngineContext> engine;
    EXPECT_EQ(Engine_Create(kEngineDepthAndRefocus, engine), POK);
    const DisparityParam param{degree, 70, {}, {}, {}};
    EXPECT_EQ(VLMZPH_CalcDisparityMap(engine.get(), &main, &aux, &param), POK);
    return std::pair{AsCvMat(engine->pMatGray.view()).clone(), AsCvMat(engine->pMatAux.view()).clone()};
  };
  const auto [gray, unturnedAux] = turnedImages(0);
  ASSERT_EQ(unturnedAux.size(), cv::Size(kLarge.width, kLarge.height));
  // Without this check the comparisons below would also pass if the brightness were never matched.
  // Where the main frame has 90, the aux pixel must end above 30.
  ASSERT_GT(unturnedAux.at<uint8_t>(0, 0), gray.at<uint8_t>(0, 0) / 3);  // brightened toward the main frame
  for (const auto& [degree, turn] :
       {std::pair{90, cv::ROTATE_90_CLOCKWISE}, {180, cv::ROTATE_180}, {270, cv::ROTATE_90_COUNTERCLOCKWISE}}) {
    SCOPED_TRACE(degree);
    const auto [turnedGray, turnedAux] = turnedImages(degree);
    cv::Mat expected;
    cv::rotate(gray, expected, turn);
    EXPECT_TRUE(AreNear(turnedGray, expected));
    cv::rotate(unturnedAux, expected, turn);
    EXPECT_TRUE(AreNear(turnedAux, expected));
  }
}

TEST(DisparityDriver, SurvivesFailedAllocationsAtAnyStage) {
  const Portrait portrait(90);
  const int64_t blocksBefore = PMem_CountLiveBlocks();
  {
    const auto engine = portrait.makeEngine(2);
    bool reached = true;
    // Tries 0, 1, 2, 3, 5, 7, 10, 14 and so on, closely at first and then in wider steps to limit
    // the runs. It ends with the first run that finishes before its failure is due. The engine is
    // reused, so a run also has to cope with what a failed one left.
    for (int successes = 0; reached; successes += 1 + successes / 3) {
      PMem_FailAfter(successes);
      const Result result = portrait.run(*engine);
      // Must be read before the next line disarms the failure. Disarming it comes before the
      // check, so that nothing after the run meets a failing allocation.
      reached = !PMem_IsFailurePending();
      PMem_FailAfter(-1);
      EXPECT_TRUE(result == POK || (reached && result == PERR_NO_MEMORY)) << result << " after " << successes;
    }
  }
  EXPECT_EQ(PMem_CountLiveBlocks(), blocksBefore);
}

}  // namespace
}  // namespace zeph::test
