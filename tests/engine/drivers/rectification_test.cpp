// The whole road from a calibration and two camera frames to the pair that the matcher sees.
#include <opencv2/imgproc.hpp>

#include "calib/online/refine.h"
#include "calib/online/tracker.h"
#include "calib/resample/rectify_resize.h"
#include "calib/resample/remap.h"
#include "engine/drivers/calibration_setup.h"
#include "support/calibration_blob.h"
#include "support/scene_renderer.h"

namespace zeph::test {
namespace {

constexpr Size kFrame{1120, 840};
constexpr double kShrink = 2;  // frame pixels per working pixel

struct WorkingPair {
  explicit WorkingPair(Size size)
      : mainY(size.width, size.height), mainUV(size.width, size.height), auxY(size.width, size.height) {}

  TestPlane<uint8_t> mainY;
  TestPlane<Pixel2> mainUV;
  TestPlane<uint8_t> auxY;
};

// OpenCV numbers its turns 0, 1 and 2 for 90 clockwise, 180 and 90 counterclockwise, so 270 gives
// 270 / 90 - 1 = 2. Degree 0 would give -1, which is no turn, and stays a plain copy.
cv::Mat Turned(ConstView<uint8_t> plane, int degree) {
  cv::Mat turned = AsCvMat(plane).clone();
  if (degree != 0) cv::rotate(AsCvMat(plane), turned, degree / 90 - 1);
  return turned;
}

struct Alignment {
  double rowRms;
  double disparity;
};

/// Measured in the pixels, on a grid of points all over the picture.
Alignment MeasureAlignment(ConstView<uint8_t> main, ConstView<uint8_t> aux) {
  std::vector<FeatureTrack> tracks;
  // The margins keep the tracked windows inside the picture. The left one is wider because a
  // positive disparity puts the aux point further left.
  for (float y = 30; y < main.height - 30; y += 30) {
    for (float x = 40; x < main.width - 30; x += 30) tracks.push_back({.from = {x, y}});
  }
  EXPECT_EQ(RectRefine_TrackPyrLK(nullptr, nullptr, main, aux, tracks, {}), POK);
  double rowSquares = 0, disparities = 0;
  // No track is left out, even a lost one, so the measure holds just for scenes where both cameras
  // see all the grid points.
  for (const FeatureTrack& track : tracks) {
    rowSquares += std::pow(track.from.y - track.to.y, 2);
    disparities += track.from.x - track.to.x;
  }
  return {std::sqrt(rowSquares / tracks.size()), disparities / tracks.size()};
}

TEST(Rectification, TrueCorrespondencesEndOnEqualRows) {
  struct Case {
    int degree;
    double roll, rows;
  };
  for (const Case c : {Case{0, 0, 0}, {0, 0.3, 2}, {90, 0.3, 2}, {180, -0.3, 2}, {270, 0.3, -2}}) {
    SCOPED_TRACE(testing::Message() << "degree " << c.degree << ", roll " << c.roll);
    StereoScene scene = CardScene(kFrame, c.degree);
    scene.auxRoll = c.roll;
    // The case gives rows in working pixels but the scene wants frame pixels: 2 rows become a
    // shift of 4.
    scene.auxRowShift = c.rows * kShrink;
    const StereoFrames frames = RenderStereoScene(scene);
    const CalibratedPair cameras = IdealPair(kFrame, c.degree);

    EngineContext engine;
    engine.pPoolBands = TaskPool_CreateOwned(4);
    engine.pCaliData = CalibrationParams(cameras);
    // Comes before the planes are made, since the size of its maps is the size of the rectified
    // pair.
    ASSERT_EQ(VLMZPH_CalCaliData(&engine, kFrame, kFrame), POK);
    const WorkingPair rectified(engine.pRectMainMapX.size());
    ASSERT_EQ(Rectify_RunRSR(engine, frames.main, frames.aux, {rectified.mainY, rectified.mainUV, rectified.auxY}),
              POK);

    const cv::Mat main = Turned(rectified.mainY, c.degree), aux = Turned(rectified.auxY, c.degree);
    const int focalLength = cameras.main.fx / kShrink;
    RectRefineOutput refined;
    ASSERT_EQ(RectRefine_Run(engine.pPoolBands.get(), nullptr,
                             {.main = AsView(main), .aux = AsView(aux), .focalLength = focalLength}, refined),
              POK);

    // The same cameras before a bare wall, where every point is seen by both.
    scene.cards = {scene.cards.back()};
    const StereoFrames wall = RenderStereoScene(scene);
    // The homographies found on the card scene are now applied to the wall. The remap takes its
    // frames from the engine, not as arguments, so both pointers must be set before the call.
    engine.pMainImg = &wall.main;
    engine.pAuxImg = &wall.aux;
    // Takes the size of the turned pictures, so at 90 and 270 width and height are swapped against
    // the rectified planes.
    const WorkingPair remapped({main.cols, main.rows});
    ASSERT_EQ(
        Rectify_RemapPair(engine, engine.pPoolBands.get(), {refined.mainHomography, refined.auxHomography, c.degree},
                          {remapped.mainY, remapped.mainUV, remapped.auxY}),
        POK);
    const Alignment alignment = MeasureAlignment(remapped.mainY, remapped.auxY);
    EXPECT_LT(alignment.rowRms, 0.3);
    EXPECT_NEAR(alignment.disparity, scene.cards[0].disparity / kShrink, 0.5);
    EXPECT_NEAR(refined.maxDisparity, alignment.disparity, 2);
  }
}

}  // namespace
}  // namespace zeph::test
