/*
 * Checks the steps around the body networks, then the detector as a whole. An image is turned and
 * scaled into a square input, raw outputs become boxes in fractions of that square, overlapping
 * boxes are thinned, and the survivors are mapped back to the image. The last test draws a figure
 * and expects it to be found only when the build has trained networks.
 */
#include <opencv2/imgproc.hpp>

#include "detect/body/selection.h"
#include "support/images.h"

namespace zeph::test {
namespace {

TEST(BodyInput, TurnsTheFrameAndMapsBoxesBack) {
  TestImage image(PIXEL_NV21, 512, 256);
  View_Fill(image.plane(0), 0);
  View_Fill(image.plane(0).crop({0, 0, 64, 64}), 128);
  View_Fill(image.plane(1), 128);
  const TestImage target(PIXEL_RGB24, 256, 256, 0);
  // For the upright case the 512x256 image shrinks by half to 256x128 and sits 64 rows down. The
  // bright 64x64 corner becomes 32x32 at (0, 64), with its centre at (16, 80). The other centres
  // follow by turning before the scaling.
  const std::pair<BodyOrientation, Point> patches[] = {
      {kBodyTurn0, {16, 80}}, {kBodyTurn90, {176, 16}}, {kBodyTurn180, {240, 176}}, {kBodyTurn270, {80, 240}}};
  BodyAffine inverse;
  for (const auto& [turn, centre] : patches) {
    ASSERT_EQ(BodyDet_PrepareFullFrame(turn, image, target, inverse), POK);
    EXPECT_EQ(target.plane(0).as<Pixel3>().at(centre.x, centre.y), (Pixel3{128, 131, 128}));
    // This point is in the padding at every turn. Its grey differs from the patch only in green,
    // 128 against 131.
    EXPECT_EQ(target.plane(0).as<Pixel3>().at(5, 5), (Pixel3{128, 128, 128}));
    const BodyDetBox box{centre.x / 256.0f, centre.y / 256.0f, 0.125f, 0.125f, 1};
    BodyDetResult result;
    BodyDet_ReportBoxes({&box, 1}, 0.1f, 256, inverse, result);
    EXPECT_EQ(result.rects[0], (Rect{0, 0, 64, 64}));
  }
  EXPECT_EQ(BodyDet_PrepareFullFrame(kBodyTurnUnknown, image, target, inverse), PERR_INVALID_ARG);
  EXPECT_EQ(BodyDet_PrepareFullFrame(kBodyTurn0, TestImage(PIXEL_YUYV, 8, 8), target, inverse), PERR_UNSUPPORTED);
}

TEST(BodyBoxes, AreDecodedUpToTheLimitAndThinned) {
  BodyDetHead head{kBodyNet192Interface.heads[0], 192, 8};
  ASSERT_EQ(head.output.allocateZeroed(kBodyHeadChannels * 6 * 8), POK);
  BodyDetBoxes boxes;
  BodyDet_DecodeHead(head, boxes, 0.5f);
  EXPECT_EQ(boxes.count, 0);
  BodyDet_DecodeHead(head, boxes, 0.4f);
  EXPECT_EQ(boxes.count, kMaxDecodedBodies);
  EXPECT_FLOAT_EQ(boxes.items[1].x, 0.25f);
  EXPECT_FLOAT_EQ(boxes.items[36].width, 81 / 192.0f);

  // The first two boxes coincide, so the one with score 0.6 must go. The third is 0.19 on both
  // sides and is left out of the report with the limit 0.2 despite its score of 1, while a box of
  // 0.19 by 0.5 gets through.
  BodyDetBox found[] = {{0.5f, 0.5f, 0.19f, 0.5f, 0.6f}, {0.5f, 0.5f, 0.19f, 0.5f, 0.8f}, {0, 0, 0.19f, 0.19f, 1}};
  BodyDet_SuppressOverlaps(found, 0.3f);
  BodyDetResult result;
  BodyDet_ReportBoxes(found, 0.2f, 256, {}, result);
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(result.scores[0], 0.8f);
}

TEST(BodyBoxes, TheTrackedOneLeadsAndIsBlended) {
  BodyDetResult result{{{{500, 0, 600, 100}, {0, 0, 100, 200}}}, 2};
  BodyDet_FollowBody({0, 0, 100, 100}, result);
  // The second box overlaps the tracked one, so it moves to the front, and its bottom becomes the
  // mean of 100 and 200.
  EXPECT_EQ(result.rects[0], (Rect{0, 0, 100, 150}));
}

TEST(BodyNets, TrackADrawnFigureOnlyWhenTrained) {
  const TestImage image(PIXEL_BGR24, 256, 256);
  cv::Mat picture = AsCvMat(image.plane(0).as<Pixel3>());
  picture = cv::Scalar(190, 200, 200);
  BodyDetEngine* engine = nullptr;
  ASSERT_EQ(BodyDet_Create(nullptr, engine), POK);
  BodyDetResult result;
  EXPECT_EQ(BodyDet_Detect(nullptr, engine, &image, kBodyTrackAlways, &result), POK);
  EXPECT_EQ(BodyDet_Detect(nullptr, engine, &image, kBodyFullFrame, &result), POK);
  EXPECT_EQ(result.count, 0);

  for (int side : {-1, 1}) {
    cv::line(picture, {128 + 13 * side, 150}, {128 + 17 * side, 235}, {70, 45, 35}, 22);
    cv::line(picture, {128 + 28 * side, 85}, {128 + 38 * side, 150}, {50, 50, 150}, 14);
  }
  cv::rectangle(picture, {102, 76, 52, 80}, {50, 50, 160}, cv::FILLED);
  cv::ellipse(picture, {128, 50}, {18, 21}, 0, 0, 360, {25, 30, 40}, cv::FILLED);
  cv::ellipse(picture, {128, 58}, {14, 19}, 0, 0, 360, {120, 150, 205}, cv::FILLED);
  for (int call = 1; call <= 6; ++call) {
    EXPECT_EQ(BodyDet_Detect(nullptr, engine, &image, kBodyTrackWhilePresent, &result), POK);
    // Even with trained networks the first five calls report nothing, and the figure appears on
    // the sixth.
    EXPECT_EQ(result.count > 0, BODY_NET_TRAINED && call == 6) << call;
  }
  if (BODY_NET_TRAINED) {
    // The expected edges are those of the drawing: the arm reaches 128 - 38 - 7 = 83, the hair
    // starts at 50 - 21 = 29, and the legs end at 235 + 11 = 246.
    EXPECT_NEAR(result.rects[0].left, 83, 30);
    EXPECT_NEAR(result.rects[0].top, 29, 40);
    EXPECT_NEAR(result.rects[0].bottom, 246, 40);
  } else {
    EXPECT_EQ(result.rects[0], Rect{});
  }
  EXPECT_EQ(BodyDet_Release(nullptr, engine), POK);
}

}  // namespace
}  // namespace zeph::test
