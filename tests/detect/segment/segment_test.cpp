/*
 * Checks the steps around portrait segmentation: loading detections into an engine context,
 * choosing the crop, building the net's input, refining the returned mask and blending a guide
 * with it. Detections travel as pointer-and-count lists over local arrays, so those arrays must
 * outlive the call. The pictures are small planes painted by hand, so the expected pixels can be
 * worked out from the rectangles.
 */
#include "detect/segment/guide.h"
#include "detect/segment/mask_restore.h"
#include "engine/image/mat_views.h"
#include "support/images.h"
#include "support/painted_model.h"

namespace zeph::test {
namespace {

TEST(Detections, AreScaledFoldedSortedAndThinnedOut) {
  const std::array faces{Rect{0, 0, 41, 40}, Rect{200, 200, 400, 400}};
  const std::array<int32_t, 2> codes{0, 7};
  // The areas are 400, 10000, 3600, 10000 and 1600, and the survivors come out largest first.
  // Hands 11 and 13 share 60 of their 100 columns and 13 alone stays; the 20 x 20 hand is dropped
  // as well.
  const std::array hands{Rect{500, 0, 520, 20}, Rect{190, 200, 290, 300}, Rect{500, 100, 560, 160},
                         Rect{150, 200, 250, 300}, Rect{500, 200, 540, 240}};
  const std::array<int32_t, 5> values{10, 11, 12, 13, 14};
  const Rect body{-50, 100, 900, 700};
  const float score = 0.5f;
  EngineContext engine;
  LoadFaceBodyInfo(engine, {800, 600},
                   {0, 70, {faces.data(), codes.data(), 2}, {hands.data(), values.data(), 5}, {&body, &score, 1}},
                   0.5f);
  // The larger face moves to index 0 and takes its code along: 7 becomes 2, and 0 becomes 1. The
  // width of 41 halves to 20.5 and rounds up to 21.
  EXPECT_EQ(engine.arcFace[1], (Rect{0, 0, 21, 20}));
  EXPECT_EQ(std::tuple(engine.ai32FaceOrient[0], engine.ai32FaceOrient[1]), std::tuple(2, 1));
  ASSERT_EQ(engine.i32HandNum, 3);
  EXPECT_EQ(std::tuple(engine.ai32HandValue[0], engine.ai32HandValue[1], engine.ai32HandValue[2]),
            std::tuple(13, 12, 14));
  // Clipped to 800 x 600 the body is {0, 100, 800, 600}, and half of that is expected.
  EXPECT_EQ(engine.arcBody[0], (Rect{0, 50, 400, 300}));
}

TEST(NetInputs, PortraitCropFollowsLinkedBodiesAndNearHands) {
  constexpr Rect kFace{200, 200, 300, 300}, kAll{0, 0, 1000, 800};
  struct Case {
    Rect body, hand, crop;
  };
  // The crop is the body plus 30 pixels a side. In the third case the left edge would be 5 and
  // goes to 0. A hand 40 columns from the body stretches the crop to 50 beyond the hand, while one
  // 52 columns away is ignored.
  for (const Case& c : {Case{{219, 200, 419, 500}, {}, {189, 170, 449, 530}},
                        {{220, 200, 420, 500}, {}, kAll},  // covers only 80 percent of the face
                        {{35, 200, 335, 500}, {}, {0, 170, 365, 530}},
                        {{200, 200, 400, 500}, {440, 300, 500, 360}, {170, 170, 550, 530}},
                        {{200, 200, 400, 500}, {452, 300, 500, 360}, {170, 170, 430, 530}}}) {
    const DetectionLists lists{{&kFace, nullptr, 1}, {&c.hand, nullptr, !Rect_IsEmpty(c.hand)}, {&c.body, nullptr, 1}};
    EXPECT_EQ(PortraitSeg_ChooseCrop(lists, {1000, 800}), c.crop) << c.body.left << ", " << c.hand.left;
  }
}

TEST(NetInputs, TheNetSeesTheLargestFaceUpright) {
  TestPlane<uint8_t> luma(80, 60);
  TestPlane<Pixel2> chroma(80, 60);
  View_Fill(chroma, {128, 128});
  const std::array hair{Rect{0, 0, 80, 10}, Rect{0, 0, 10, 60}, Rect{70, 0, 80, 60}, Rect{0, 50, 80, 60}};
  for (int32_t code = 1; code <= 4; ++code) {
    View_Fill(luma, 200);
    // The dark band lies on the edge where the hair is for this code: top, left, right, bottom.
    // Whichever it was, it must end up at row 10 of the input.
    View_Fill(luma.crop(hair[code - 1]), 20);
    EngineContext engine;
    engine.i32DispWidth = 160;
    engine.i32DispHeight = 120;
    engine.i32FaceNum = 1;
    engine.ai32FaceOrient[0] = code;
    engine.i32PortraitSegModelId = kPortraitSegModelId;
    engine.pPortraitSegLoader = kRedModel;
    PortraitSegJob job;
    ASSERT_EQ(PreparePortraitSegInput(engine, nullptr, {luma, chroma}, job), POK);
    EXPECT_EQ(job.input.view<Pixel3>().at(160, 10), (Pixel3{20, 20, 20})) << code;
  }
}

TEST(MaskRestore, AHandOfThePersonClearsWhatSpilledAroundIt) {
  constexpr Rect kCrop{20, 20, 60, 60};
  for (const bool agrees : {true, false}) {
    TestPlane<uint8_t> mask(100, 100);
    View_Fill(mask, 0);
    // The crop starts at (20, 20) and has the hand's size, so the hand covers {30, 25, 45, 50} of
    // the mask. An arm from row 25 fills all of it, one from row 40 just 10 of its 25 rows.
    View_Fill(mask.crop({30, agrees ? 25 : 40, 45, 100}), 255);  // the arm, and a sliver beside the hand
    View_Fill(mask.crop({45, 30, 48, 35}), 200);
    ImageMat hand;
    ASSERT_EQ(ImageMat_Create(hand, 40, 40, IMT_U8C1), POK);
    View_Fill(hand.view(), 0);
    View_Fill(hand.view().crop({10, 5, 25, 30}), 240);
    ASSERT_EQ(RefineSegMaskRegions(mask, {&hand, 1}, {&kCrop, 1}), POK);
    EXPECT_EQ(mask.at(46, 32), agrees ? 0 : 200);
    EXPECT_EQ(mask.at(35, 45), agrees ? 240 : 255);
    // Row 55 is inside the crop but below the hand, and the arm there must survive the clearing.
    EXPECT_EQ(mask.at(35, 55), 255);
  }
}

TEST(MaskRestore, GapsBetweenFingersSurviveTheEdgeRefinement) {
  constexpr Rect kHand{20, 20, 44, 44};
  TestImage color(PIXEL_BGR24, 64, 64), mask(PIXEL_GRAY, 64, 64);
  View_Fill(color.plane(0), 90);
  for (const int handCount : {0, 1}) {
    View_Fill(mask.plane(0), 255);
    // The colour is flat, so nothing in it supports this two-column gap. It closes at row 4,
    // outside the hand, and stays open at row 32 when the hand is listed.
    View_Fill(mask.plane(0).crop({31, 0, 33, 64}), 0);
    ASSERT_EQ(RefineSegMaskEdges(nullptr, color, mask, {&kHand, nullptr, handCount}), POK);
    EXPECT_EQ(mask.plane(0).at(31, 32), handCount ? 0 : 255);
    EXPECT_EQ(mask.plane(0).at(31, 4), 255);
  }
  EXPECT_EQ(RefineSegMaskEdges(nullptr, mask, mask, {}), PERR_INVALID_ARG);
}

TEST(Guide, OnlyASingleFacesHeadCountsAsBackground) {
  const std::array faces{Rect{40, 20, 60, 40}, Rect{0, 0, 5, 5}};
  const std::array<int32_t, 2> codes{1, 1};
  TestPlane<uint8_t> mask(100, 100), guide(100, 100);
  View_Fill(mask, 0);
  View_Fill(mask.crop({35, 15, 65, 100}), 255);
  for (const int count : {1, 2}) {
    View_Fill(guide, 20);
    ASSERT_EQ(BlendGuideWithSegMask(guide, mask, {faces.data(), codes.data(), count}), POK);
    EXPECT_EQ(guide.at(5, 50), 10);
    // The head area ends between rows 51 and 52, 12 rows below the face. A second face switches it
    // off, and the pixel counts as subject again.
    EXPECT_EQ(guide.at(50, 51), count == 1 ? 10 : 150);
    EXPECT_EQ(guide.at(50, 52), 150);
  }
}

}  // namespace
}  // namespace zeph::test
