/*
 * Tests the decisions that accept or reject a subject and the steps that shape the subject map.
 * The inputs are flat planes with painted rectangles, where a low level means in focus, and most
 * cases sit just on either side of a limit. The first group asks whether a face is in focus, how
 * far its body extends, and whether the sharp regions and the portrait mask agree. The second
 * follows the map itself: it is fitted to the colours, faded by level, widened into a ring and
 * weighted by the mask.
 */
#include <opencv2/imgproc.hpp>

#include "bokeh/levels/subject_map.h"
#include "bokeh/levels/subject_tests.h"
#include "support/images.h"

namespace zeph::test {
namespace {

// Separates the painted levels, 1 for sharp and 100 for blurred.
constexpr int kThreshold = 30;

cv::Mat Painted(cv::Size size, int ground, int ink, const std::vector<cv::Rect>& rects) {
  cv::Mat plane(size, CV_8U, cv::Scalar(ground));
  for (const cv::Rect& rect : rects) plane(rect) = ink;
  return plane;
}

cv::Mat SharpIn(const std::vector<cv::Rect>& rects, cv::Size size = {200, 200}) { return Painted(size, 100, 1, rects); }

TEST(SubjectTests, TheMiddleOfAFaceMustBeInFocus) {
  const Rect face{40, 40, 80, 80};
  // The face covers columns 40 to 79, and the sharp strip starts at 50, a quarter of the way in.
  // Without depth of field, levels up to 8 count and 4 columns suffice. With it, level 2 is
  // already too high and 4 columns are too few, while 8 at level 1 pass.
  const auto passes = [&](int sharpColumns, int level, float dof) {
    return Vozirev_IsFaceInFocus(AsView(Painted({100, 100}, 100, level, {{50, 0, sharpColumns, 100}})), face, 8, dof);
  };
  EXPECT_TRUE(passes(4, 8, 0));
  EXPECT_FALSE(passes(2, 8, 0));
  EXPECT_FALSE(passes(20, 9, 0));
  EXPECT_TRUE(passes(8, 1, 0.5f));
  EXPECT_FALSE(passes(4, 1, 0.5f));
  EXPECT_FALSE(passes(20, 2, 0.5f));
  // The whole plane is sharp, but the face reaches column 220 of 200, and a face outside the plane
  // is refused.
  EXPECT_FALSE(Vozirev_IsFaceInFocus(AsView(SharpIn({{0, 0, 200, 200}})), {180, 0, 220, 40}, 8, 0));
}

TEST(SubjectTests, TheBodyFollowsTheOrientation) {
  // The face is 20 by 30. The body adds half of that on each side, and a whole width or height on
  // the side the orientation points to: for 1 the top moves up by 30 to 70 and the bottom down by
  // 15 to 145. An unknown orientation such as 9 gets halves all round.
  for (const auto& [orientation, body] : {std::pair{1, Rect{90, 70, 130, 145}},
                                          {2, Rect{80, 85, 130, 145}},
                                          {3, Rect{90, 85, 140, 145}},
                                          {4, Rect{90, 85, 130, 160}},
                                          {9, Rect{90, 85, 130, 145}}}) {
    EXPECT_EQ(Vozirev_FaceBodyRects({100, 100, 120, 130}, orientation, {300, 300}).body, body) << orientation;
  }
  const FaceBodyRects clipped = Vozirev_FaceBodyRects({15, 0, 35, 20}, 1, {50, 100});
  // The top would be -20 and is clipped to 0. The margin goes 12 rows further down, to 42, and is
  // clipped to the width of 50.
  EXPECT_EQ(clipped.body, (Rect{5, 0, 45, 30}));
  EXPECT_EQ(clipped.margin, (Rect{0, 0, 50, 42}));
}

TEST(SubjectTests, OneRegionThatDoesNotFillTheViewIsASubject) {
  const auto isSingle = [](const cv::Mat& levels) {
    return Vozirev_IsSingleSubject(nullptr, AsView(levels), kThreshold);
  };
  // A second region of 144 pixels is overlooked, but one of 400 counts as another subject.
  EXPECT_TRUE(isSingle(SharpIn({{50, 50, 80, 150}, {10, 10, 12, 12}})));
  EXPECT_FALSE(isSingle(SharpIn({{50, 50, 80, 150}, {10, 10, 20, 20}})));
  EXPECT_FALSE(isSingle(SharpIn({{2, 2, 196, 196}})));

  // Two regions have 20 * 15 = 300 pixels, which does not exceed the limit. The single pixel
  // touches the second one at its corner, and that diagonal contact makes it 301.
  cv::Mat regions = Painted({100, 100}, 0, 255, {{0, 0, 20, 15}, {40, 40, 20, 15}, {60, 55, 1, 1}});
  EXPECT_EQ(Vozirev_CountLargeRegions(AsView(regions), 300), 1);
}

TEST(SubjectTests, FourThinPartsAreTooMany) {
  for (const int scale : {1, 3}) {
    std::vector<cv::Rect> parts{cv::Rect(20, 100, 160, 100)};
    for (int count = 1; count <= 4; ++count) {
      parts.emplace_back(count * 35, 20, 10, 80);
      cv::Mat levels;
      // Nearest-neighbour scaling keeps the levels at 1 and 100, so no half-sharp edge appears and
      // both scales must give the same answer.
      cv::resize(SharpIn(parts), levels, {}, scale, scale, cv::INTER_NEAREST);
      EXPECT_EQ(Vozirev_HasFewThinParts(nullptr, AsView(levels), kThreshold), count < 4) << count << " at " << scale;
    }
  }
}

TEST(SubjectTests, AgreementOverlooksThinAndSmallDifferences) {
  const cv::Rect person{60, 60, 80, 140};
  const auto check = [&](cv::Rect alsoSharp, cv::Rect alsoMasked) {
    // Mask values 48 and 49 sit on either side of the limit: 49 counts as masked and 48 does not.
    const SegAgreement found =
        Vozirev_CheckSegAgreement(nullptr, AsView(Painted({200, 200}, 48, 49, {person, alsoMasked})),
                                  AsView(SharpIn({person, alsoSharp})), kThreshold);
    return std::pair{found.focusOutsideMask, found.maskOutOfFocus};
  };
  // Strips of 6 and 9 columns along the outline are overlooked, while 12 columns are reported. For
  // separate patches, 200 pixels pass and 210 are too many.
  EXPECT_EQ(check({54, 60, 6, 140}, {140, 60, 9, 140}), std::pair(false, false));
  EXPECT_EQ(check({5, 5, 20, 10}, {170, 5, 20, 10}), std::pair(false, false));
  EXPECT_EQ(check({5, 5, 21, 10}, person), std::pair(true, false));
  EXPECT_EQ(check(person, {140, 60, 12, 140}), std::pair(false, true));
}

TEST(SubjectMap, FollowsTheColourAndFadesWithTheLevel) {
  // The levels put the outline two pixels too far out.
  const cv::Mat levels = Painted({80, 40}, 100, 1, {{0, 0, 42, 40}});
  cv::Mat colour(40, 80, CV_8UC3, cv::Scalar(200, 40, 40)), subject(40, 80, CV_8U);
  // The colour edge is at column 40 and the level edge at 42, so a subject map that drops at 41
  // has followed the colours.
  colour.colRange(0, 40) = cv::Scalar(30, 160, 220);
  ASSERT_EQ(Vozirev_GuidedSubjectMap(nullptr, AsView(levels), AsView(subject), AsView<Pixel3>(colour), 8, 4), POK);
  EXPECT_GE(subject.at<uint8_t>(20, 38), 250);
  EXPECT_LT(subject.at<uint8_t>(20, 41), 200);
  EXPECT_EQ(subject.at<uint8_t>(20, 43), 0);

  subject = 255;
  // In whole numbers 15/8 and 15/2 are 1 and 7, so level 4 keeps (7 - 4) / 6 of 255, which is 127.
  ASSERT_EQ(Vozirev_AttenuateByLevel(nullptr, AsView(Painted({80, 40}, 15, 4, {{0, 0, 10, 40}})), AsView(subject)),
            POK);
  EXPECT_EQ(subject.at<uint8_t>(5, 10), 127);  // half way from 15/8 to 15/2, and a pixel further out
  EXPECT_EQ(subject.at<uint8_t>(5, 11), 0);
}

TEST(SubjectMap, ThePortraitMaskGrowsIntoARingThatWidensWithTheFace) {
  const cv::Mat portrait = Painted({300, 200}, 0, 255, {{0, 0, 150, 200}});
  // Counts the band's pixels in one row that crosses the mask's edge at column 150. A face 20 wide
  // and 70 high widens the band from 14 to 20 pixels.
  const auto ringWidth = [&](std::vector<Rect> faces) {
    cv::Mat grown(portrait.size(), CV_8U), band(portrait.size(), CV_8U);
    EXPECT_EQ(Vozirev_PrepareSegMaps(nullptr, AsView(portrait), AsView(grown), AsView(band), faces, {300, 200}), POK);
    EXPECT_EQ(grown.at<uint8_t>(100, 100), 254);
    EXPECT_GT(grown.at<uint8_t>(100, 152), 20);
    EXPECT_EQ(grown.at<uint8_t>(100, 160), 0);
    EXPECT_EQ(band.at<uint8_t>(100, 144), 0);
    return cv::countNonZero(band.row(100));
  };
  EXPECT_EQ(ringWidth({}), 4 + 10);
  EXPECT_EQ(ringWidth({{0, 0, 20, 70}}), 10 + 10);

  cv::Mat pasted(40, 60, CV_8U, cv::Scalar(9));
  ASSERT_EQ(Vozirev_PasteResized(nullptr, AsView(pasted), AsView(portrait), {10, 10, 40, 30}), POK);
  // The target is 30 by 20 pixels, and the left half of the portrait is set, so 15 columns turn
  // white. The old value 9 around the target is cleared as well.
  EXPECT_TRUE(AreNear(pasted, Painted({60, 40}, 0, 255, {{10, 10, 15, 20}})));
  // The right edge 61 is beyond the 60 columns; such a target leaves an empty plane and no error.
  ASSERT_EQ(Vozirev_PasteResized(nullptr, AsView(pasted), AsView(portrait), {10, 10, 61, 30}), POK);
  EXPECT_EQ(cv::countNonZero(pasted), 0);
}

TEST(SubjectMap, TheMaskVouchesForBlurredPixelsOnFlatGroundOnly) {
  const cv::Size size{160, 60};
  const cv::Mat levels = Painted(size, 100, 1, {{0, 0, 30, 60}});
  const cv::Mat grown = Painted(size, 0, 200, {{0, 0, 100, 60}}), band = Painted(size, 0, 32, {{100, 0, 20, 60}});
  cv::Mat luma(size, CV_8U, cv::Scalar(100)), subject(size, CV_8U, cv::Scalar(200));
  // The lower half gets stripes four rows high, so each column can be read on flat ground at row
  // 10 and on texture at row 45.
  for (int y = 30; y < 60; y += 8) luma.rowRange(y, y + 4) = 240;
  ASSERT_EQ(
      Vozirev_WeightSubjectMap(nullptr, AsView(levels), AsView(grown), AsView(band), AsView(luma), AsView(subject)),
      POK);
  // In focus, in the mask, in the band and outside; on flat ground and on stripes.
  for (const auto& [x, flat, striped] : {std::array{15, 199, 199}, {70, 198, 0}, {110, 199, 0}, {140, 1, 0}}) {
    EXPECT_EQ(subject.at<uint8_t>(10, x), flat) << x;
    EXPECT_EQ(subject.at<uint8_t>(45, x), striped) << x;
  }
}

}  // namespace
}  // namespace zeph::test
