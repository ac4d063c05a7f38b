/*
 * Sets up calibrations from synthetic camera pairs and checks the coordinate maps the engine
 * derives from them. The maps are compared with OpenCV, with points projected through both
 * cameras, and with distortion percentages worked out by hand. Calibration data, crop parameters
 * and the grid size go in first, then the maps are computed, and any of these inputs can be
 * changed before computing again. The fixture's engine keeps its state within a test, so later
 * steps build on earlier ones.
 */
#include "engine/drivers/calibration_setup.h"

#include <bit>
#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "calib/geometry/coordinate_maps.h"
#include "calib/resample/back_warp.h"
#include "calib/resample/rectify_resize.h"
#include "support/calibration_blob.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{800, 600};
constexpr Size kGrid{200, 150};

/// Unequal cameras with distortion, slightly turned against each other.
CalibratedPair RealPair(double degree = 0) {
  CalibratedPair pair = IdealPair(kFrame, degree);
  pair.main = {kFrame, 700, 704, 410, 292, {0.05f, -0.02f, 0.01f}};
  pair.aux = {{640, 480}, 500, 502, 314, 246, {-0.04f, 0.03f, 0.005f}};
  pair.rotation = {0.01f, -0.02f, 0.015f};
  return pair;
}

class CalibrationSetup : public testing::Test {
 protected:
  // An empty grid leaves the display resolution unset, and the engine then picks one from the
  // image size.
  void calibrate(const CalibratedPair& pair, Size grid = kGrid) {
    const StereoCalibParams params = CalibrationParams(pair);
    ASSERT_EQ(VLMZPH_SetCaliData(&engine, &params, sizeof params), POK);
    ASSERT_EQ(VLMZPH_SetCaliTransParam(&engine, 38, pair.main.size, pair.aux.size, {}, 1, 1), POK);
    if (grid != Size{}) VLMZPH_SetDispResolution(&engine, pair.main.size, grid);
  }

  LogCapture log;
  EngineContext engine;
};

cv::Point2d At(ConstCoordinateMaps maps, int x, int y) { return {maps.x.at(x, y), maps.y.at(x, y)}; }

/// The grid position that the maps send to `source`, by Newton's method; nothing when it is off the grid.
std::optional<cv::Point2d> Locate(ConstCoordinateMaps maps, cv::Point2d source) {
  // Starts in the middle of the grid. Each step treats the cell around the current estimate as
  // linear: the differences to its right and lower neighbours form the columns of the matrix whose
  // inverse turns the remaining error into a move.
  cv::Point2d found(maps.size().width / 2, maps.size().height / 2);
  for (int step = 0; step < 8; ++step) {
    const int x = cvFloor(found.x), y = cvFloor(found.y);
    // The cell's neighbours are read next, so the last column and row count as off the grid.
    if (!maps.x.contains(x, y) || !maps.x.contains(x + 1, y + 1)) return std::nullopt;
    const cv::Point2d here = At(maps, x, y), right = At(maps, x + 1, y) - here, down = At(maps, x, y + 1) - here;
    found = cv::Point2d(x, y) + cv::Matx22d(right.x, down.x, right.y, down.y).inv() * (source - here);
  }
  return found;
}

/// Expects points of any depth to differ between the two rectified views only along `baseDegree`, and the right way.
void ExpectRectified(const CalibrationState& state, const CalibratedPair& pair, int baseDegree) {
  // Angles run anticlockwise while y points down, hence the minus sign.
  const cv::Point2d along(std::cos(baseDegree * CV_PI / 180), -std::sin(baseDegree * CV_PI / 180));
  cv::RNG random(3);
  for (int i = 0; i < 50; ++i) {
    // The slopes keep the points in view: 0.4 * 700 + 410 = 690 of 800 columns, and 0.3 * 704 +
    // 292 = 503 of 600 rows.
    const cv::Vec3d point = cv::Vec3d(random.uniform(-.4, .4), random.uniform(-.3, .3), 1) * random.uniform(300., 3e3);
    const auto inMain = Locate(Rectify_MainMaps(state), pair.main.project(point));
    const auto inAux = Locate(Rectify_AuxMaps(state), pair.aux.project(pair.toAux(point)));
    ASSERT_TRUE(inMain && inAux);
    // Padding shifts the aux view on its grid and has to come off before positions are compared.
    const cv::Point2d disparity = *inMain - (*inAux - cv::Point2d(state.i32PadX, state.i32PadY));
    EXPECT_NEAR(disparity.cross(along), 0, 0.02);
    // The baseline is 20 long and the grid a quarter of the frame. With a focal length of 700 and
    // a depth of 1000 the disparity is 20 * 175 / 1000 = 3.5 grid pixels.
    EXPECT_NEAR(disparity.dot(along), 20 * pair.main.fx / 4. / point[2], 0.2);
  }
}

TEST_F(CalibrationSetup, MapsMatchOpenCV) {
  const CalibratedPair pair = RealPair();
  calibrate(pair);
  ASSERT_EQ(VLMZPH_CalCaliData(&engine, pair.main.size, pair.aux.size), POK);

  const auto matrixOf = [](const CalibratedCamera& c, double s) {
    return cv::Matx33d(s * c.fx, 0, s * c.cx, 0, s * c.fy, s * c.cy, 0, 0, 1);
  };
  const auto expectMaps = [&](ConstCoordinateMaps maps, const CalibratedCamera& camera, double scale, cv::Vec3f turn) {
    cv::Mat rotation, x, y;
    cv::Rodrigues(turn, rotation);
    // OpenCV takes the coefficients as k1, k2, p1, p2, k3, so the two tangential ones are passed
    // as 0. Both cameras use the main camera's matrix at a quarter for the output, which gives
    // them a common grid.
    cv::initUndistortRectifyMap(matrixOf(camera, scale),
                                std::vector<float>{camera.k[0], camera.k[1], 0, 0, camera.k[2]}, rotation,
                                matrixOf(pair.main, 0.25), {kGrid.width, kGrid.height}, CV_32F, x, y);
    EXPECT_TRUE(AreNear(AsCvMat(maps.x), x, 0.005));
    EXPECT_TRUE(AreNear(AsCvMat(maps.y), y, 0.005));
  };
  expectMaps(Rectify_MainMaps(engine), pair.main, 1, {});
  // The reverse of the pair's rotation brings the aux view back to the main camera's orientation.
  expectMaps(Rectify_AuxMaps(engine), pair.aux, 1, -cv::Vec3f(pair.rotation.data()));
  // These maps address a main picture already reduced to a quarter, so the source matrix shrinks
  // as well.
  expectMaps(Rectify_ScaledMainMaps(engine), pair.main, 0.25, {});
}

TEST_F(CalibrationSetup, PointsLandOnEqualRowsWithOddPowersAndPadding) {
  CalibratedPair pair = RealPair();
  // The OpenCV comparison passes three coefficients only, so the further three are checked through
  // projected points here.
  pair.main.k = {0.05f, -0.02f, 0.01f, 0.01f, -0.03f, 0.02f};
  // The right-angle maps take the baseline to lie along the main camera's x axis.
  const cv::Vec3f translation = pair.toAux({0, 0, 0}) - pair.toAux({20, 0, 0});
  pair.translation = {translation[0], translation[1], translation[2]};
  calibrate(pair);
  for (const bool padded : {false, true}) {
    engine.bPadAux = padded;
    ASSERT_EQ(VLMZPH_CalCaliData(&engine, pair.main.size, pair.aux.size), POK);
    EXPECT_EQ(engine.i32PadX > 0 && engine.i32PadY > 0, padded);
    ExpectRectified(engine, pair, 0);
  }
}

TEST_F(CalibrationSetup, ADiagonalBaselineIsTurnedOntoItsNearestAxis) {
  // The base is the nearest multiple of 90, brought into 0 to 270: -70 is nearest to -90 and gives
  // 270, and -450 plus two turns is 270.
  for (const auto& [degree, baseDegree] : {std::pair{30, 0}, {60, 90}, {140, 180}, {-70, 270}, {360, 0}, {-450, 270}}) {
    SCOPED_TRACE(degree);
    CalibratedPair pair = RealPair(degree);
    if (degree % 90 == 0) pair.rotation = {};  // the baseline lies exactly along an axis
    calibrate(pair);
    ASSERT_EQ(VLMZPH_CalCaliData_Diagonal(&engine, pair.main.size, pair.aux.size, degree), POK);
    EXPECT_EQ(engine.i32DiagBaseDegree, baseDegree);
    // The OR has a low bit set if either size has, so one test shows both to be multiples of 4.
    EXPECT_EQ((engine.i32RectWidth | engine.i32RectHeight) % 4, 0);
    ExpectRectified(engine, pair, baseDegree);
    // Turning keeps the area, so the mask should mark about 200 * 150 = 30000 pixels; the
    // tolerance allows for the slanted borders.
    EXPECT_NEAR(cv::countNonZero(AsCvMat(engine.pRectMainMask)), kGrid.width * kGrid.height, 1500);
  }
  calibrate(RealPair(30));
  // The calibrated baseline lies at 30 degrees, so neither angle agrees with it, and the refusal
  // must not leave the maps marked as done.
  for (const int wrongDegree : {65, 120}) {
    EXPECT_EQ(VLMZPH_CalCaliData_Diagonal(&engine, kFrame, kFrame, wrongDegree), PERR_BAD_STATE);
    EXPECT_FALSE(engine.bCaliDone);
  }
}

TEST_F(CalibrationSetup, CropAndScaleMoveTheIntrinsics) {
  CalibratedPair pair = RealPair();
  pair.main.size = {1000, 700};
  calibrate(pair, {});
  VLMZPH_SetCaliTransParam(&engine, 38, {800, 600}, {600, 401}, {0, 0, 0.01}, 0.5f, 2);
  ASSERT_EQ(VLMZPH_CalCaliData(&engine, {400, 300}, {1200, 802}), POK);
  // Cropping 1000 x 700 to 800 x 600 about the centre removes 100 columns and 50 rows before the
  // principal point; halving follows.
  EXPECT_EQ(engine.pCaliDataWork->CameraL, (std::array<float, 4>{350, 352, (410 - 100) / 2, (292 - 50) / 2}));
  // Cropping 480 rows to 401 leaves 79, of which 39 come off the top because the half is rounded
  // down.
  EXPECT_EQ(engine.pCaliDataWork->CameraR, (std::array<float, 4>{1000, 1004, (314 - 20) * 2, (246 - 39) * 2}));
  EXPECT_EQ(engine.pCaliDataWork->KL[2], 0);
  // The tilt is given in degrees and stored in radians with its sign reversed.
  EXPECT_NEAR(engine.pCaliDataWork->Tilt[2], -0.01 * CV_PI / 180, 1e-7);

  engine.pCaliTrans.reset();
  ASSERT_EQ(VLMZPH_CalCaliData(&engine, {400, 300}, pair.aux.size), POK);
  // The calibrated frame is cropped to 400 x 300 without scaling, so the principal point moves
  // from (410, 292) to (410 - 300, 292 - 200). Distortion is zero there, so the map must return
  // the point itself.
  EXPECT_LT(cv::norm(At(Rectify_MainMaps(engine), 110, 92) - cv::Point2d(110, 92)), 1e-3) << "centred without a crop";
}

TEST_F(CalibrationSetup, StoredProfilesReplaceOrExtendTheCoefficients) {
  CalibratedPair pair = IdealPair(kFrame);
  // The half diagonal is 500 pixels. With a focal length of 512 the corner has r = 500 / 512, and
  // k1 * r^2 comes to 0.01.
  pair.main.k[0] = pair.aux.k[0] = 0.01f * 512 * 512 / (500 * 500);  // 1 % at the half diagonal
  calibrate(pair);
  VLMZPH_SetEnableDistortionCoef(&engine, 1);
  // Distortion profiles are switched on before any has been stored, which is an error at computing
  // time.
  EXPECT_EQ(VLMZPH_CalCaliData(&engine, kFrame, kFrame), PERR_BAD_STATE);
  // Entry i is the distortion in percent at i tenths of the half diagonal, here 0.3 * i.
  const DistortionProfile stored{0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.7, 3};
  VLMZPH_SetDistortionCoef(&engine, stored.data(), stored.data());

  // The grid's diagonal passes the relative radius step / 10 at this pixel.
  const auto percentAt = [](ConstCoordinateMaps maps, int step, double scale = 1) {
    const double x = maps.x.at(100 - 10 * step, 75 - 15 * step / 2) / scale;
    // Ten grid columns per step are 40 source columns, so without distortion x is 400 - 40 * step
    // and the result is 0.
    return 100 * ((400 - x) / (40 * step) - 1);
  };
  ASSERT_EQ(VLMZPH_CalCaliData(&engine, kFrame, kFrame), POK);
  // The coefficients alone give 0.8^2 = 0.64 percent at step 8, and the stored profile gives 3 at
  // the corner. The main maps thus follow the coefficients up to step 8 and end on the profile.
  EXPECT_NEAR(percentAt(Rectify_MainMaps(engine), 8), 0.64, 0.02);
  EXPECT_NEAR(percentAt(Rectify_MainMaps(engine), 10), 3, 0.03);
  EXPECT_NEAR(percentAt(Rectify_AuxMaps(engine), 6), 0.36, 0.02);
  // The aux maps change over further in: step 6 is still pure coefficients, and step 8 is the mean
  // of 0.64 and the stored 2.4.
  EXPECT_NEAR(percentAt(Rectify_AuxMaps(engine), 8), (0.64 + 2.4) / 2, 0.03);

  ASSERT_EQ(VLMZPH_SetUseFullDistortionCoefParam(&engine, 1, 1, 11), POK);
  ASSERT_EQ(VLMZPH_CalCaliData(&engine, kFrame, kFrame), POK);
  for (const int step : {4, 10}) {
    EXPECT_NEAR(percentAt(Rectify_MainMaps(engine), step), stored[step], 0.02);
    EXPECT_NEAR(percentAt(Rectify_ScaledMainMaps(engine), step, 0.25), stored[step], 0.15);
    // With these settings the main maps take the profile at both steps, while the aux maps keep to
    // the coefficients: 0.16 percent at step 4 and 1 at step 10.
    EXPECT_NEAR(percentAt(Rectify_AuxMaps(engine), step), step * step / 100., 0.02);
  }
  ExpectAllocationFailuresSurvived([&] {
    // A new context for each attempt, so nothing built before a failure can help the next one.
    EngineContext fresh;
    fresh.pCaliData = engine.pCaliData;
    fresh.pDistCoefMain = fresh.pDistCoefAux = stored;
    fresh.bEnableDistortion = 1;
    VLMZPH_SetDispResolution(&fresh, kFrame, {40, 30});
    return VLMZPH_CalCaliData_Diagonal(&fresh, kFrame, kFrame, 360);
  });
}

TEST_F(CalibrationSetup, MapsFollowTheCapture) {
  const Size full{1280, 960}, small{320, 240};
  calibrate(IdealPair(full, 20), {});
  const auto rebuilds = [&](const CaptureGeometry& capture) {
    // Plants a mark in the aux map. If the maps are kept the mark is still there afterwards, and
    // if they are rebuilt it is overwritten. 1e9 is exact as a float, so the comparison holds.
    // Before the first build there is no map to write to.
    if (engine.bCaliDone) engine.pRectAuxMapX.at(0, 0) = 1e9;
    EXPECT_EQ(Calibration_EnsureMaps(engine, capture), POK);
    return engine.pRectAuxMapX.at(0, 0) != 1e9;
  };
  EXPECT_TRUE(rebuilds({full, full}));
  EXPECT_FALSE(rebuilds({full, full}));
  EXPECT_TRUE(rebuilds({full, full, 20}));
  // The turned picture needs a rectangle wider than the plain grid of 640 x 480.
  EXPECT_GT(engine.pRectMainMask.width, 640);
  EXPECT_FALSE(rebuilds({full, full, 20}));
  EXPECT_TRUE(rebuilds({full, full, 25}));
  EXPECT_TRUE(rebuilds({full, full}));
  EXPECT_EQ(engine.pRectMainMapX.size(), (Size{640, 480}));

  EXPECT_TRUE(rebuilds({small, full}));
  EXPECT_EQ(engine.pRectMainMapX.size(), small);
  EXPECT_EQ(At(Rectify_MainMaps(engine), 300, 200), cv::Point2d(300, 200));
  // The aux frame is four times the small main frame in each direction, and so are its
  // coordinates.
  EXPECT_EQ(At(Rectify_AuxMaps(engine), 300, 200), cv::Point2d(1200, 800));
  VLMZPH_SetDispResolution(&engine, small, {80, 60});
  EXPECT_TRUE(rebuilds({small, full}));
  EXPECT_TRUE(rebuilds({full, full}));
  // The resolution set for the small frame stays in force for the full one.
  EXPECT_EQ(engine.pRectMainMapX.size(), (Size{80, 60}));
}

TEST_F(CalibrationSetup, WildCalibrationsGiveCodesOrPictures) {
  const Size size{96, 72};
  TestImage frame(PIXEL_NV21, size.width, size.height, 0);
  const DistortionProfile profile{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  VLMZPH_SetDistortionCoef(&engine, profile.data(), profile.data());
  const float wildValues[] = {0, -1, 1e-30f, 3.2f, -700, 65535, 1e9f, -3e38f, NAN, INFINITY};
  std::mt19937 random(1);
  int pictures = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const bool diagonal = trial & 1;
    calibrate(IdealPair(size, diagonal ? 20 : 0), {48, 36});
    auto values = std::bit_cast<std::array<float, 30>>(*engine.pCaliData);
    // Two values, possibly the same one twice, are replaced among the 30 floats of an otherwise
    // valid calibration.
    for (int i = 0; i < 2; ++i) values[random() % 30] = wildValues[random() % std::size(wildValues)];
    VLMZPH_SetCaliData(&engine, values.data(), sizeof values);
    VLMZPH_SetEnableDistortionCoef(&engine, trial & 2);
    // A nonzero code is an acceptable outcome. Once the maps are accepted, though, warping with
    // them has to work whatever coordinates they contain.
    if (diagonal ? VLMZPH_CalCaliData_Diagonal(&engine, size, size, 20) : VLMZPH_CalCaliData(&engine, size, size))
      continue;

    const auto [width, height] = engine.pRectMainMapX.size();
    TestPlane<uint8_t> luma(width, height), aux(width, height), side(width, height);
    TestPlane<Pixel2> chroma(width, height);
    TestPlane<int32_t> confidence(width, height);
    const Result result =
        (diagonal ? Rectify_RunRSRDiagonal : Rectify_RunRSR)(engine, frame, frame, {luma, chroma, aux}, true);
    EXPECT_TRUE(result == POK || result == PERR_BAD_STATE) << result;
    pictures += result == POK;
    EXPECT_EQ(Rectify_ApplyWarp(engine, {luma, confidence, aux, side}, 0), POK);
  }
  // Ensures that enough trials get as far as a picture, since otherwise the loop could pass by
  // refusing everything.
  EXPECT_GT(pictures, 30);
}

TEST_F(CalibrationSetup, SettersCheckAndRearrangeTheirValues) {
  EXPECT_EQ(VLMZPH_CalCaliData(&engine, kFrame, kFrame), PERR_INVALID_ARG);
  std::array<float, 25> floats;
  std::iota(floats.begin(), floats.end(), 0.f);
  // 100 bytes are 25 floats, which fits no accepted layout. 96 bytes, or 24 floats, are taken as a
  // shorter one with five coefficients per camera, and the remaining three of KR are filled with
  // zeros.
  EXPECT_EQ(VLMZPH_SetCaliData(&engine, floats.data(), 100), PERR_INVALID_ARG);
  ASSERT_EQ(VLMZPH_SetCaliData(&engine, floats.data(), 96), POK);
  EXPECT_EQ(engine.pCaliDataWork->KR, (std::array<float, 8>{11, 12, 13, 14, 15, 0, 0, 0}));
  EXPECT_EQ(engine.pCaliDataWork->CameraR, (std::array<float, 4>{20, 21, 22, 23}));
  EXPECT_EQ(VLMZPH_CalCaliData(&engine, {4000, 2}, kFrame), PERR_INVALID_ARG);

  // The grid must have the image's proportions: 4000 x 3000 would need 1000 x 750.
  EXPECT_EQ(VLMZPH_SetDispResolution(&engine, {4000, 3000}, {1000, 700}), PERR_INVALID_ARG);
  EXPECT_EQ(VLMZPH_SetUseFullDistortionCoefParam(&engine, 1, 12, 0), PERR_INVALID_ARG);
  EXPECT_EQ(VLMZPH_SetDepthSourceMode(&engine, 6), PERR_INVALID_ARG);
  // The size is divided by the smallest whole number that brings the longer side to 1040 or less.
  // 2081 / 2 gives 1040 and passes, while 2082 / 2 is 1041 and needs 3.
  for (const auto& [image, expected] : {std::pair<Size, Size>{{4000, 3000}, {1000, 750}},
                                        {{780, 1040}, {780, 1040}},
                                        {{2081, 1500}, {1040, 750}},
                                        {{2082, 1500}, {694, 500}}}) {
    EXPECT_EQ(Calibration_DefaultDispSize(image), expected);
  }
}

}  // namespace
}  // namespace zeph::test
