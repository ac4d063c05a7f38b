/*
 * Tests helpers that measure and adjust image levels: spans of valid pixels, percentile limits, a
 * logarithmic tone curve, and matching an image's mean brightness to a reference. Spans are half
 * open, with -1, -1 for a row or column without valid pixels. The brightness functions change the
 * image in place and can restrict the measurement to a rectangle or to spans per row.
 */
#include "engine/image/brightness.h"
#include "engine/image/percentile_range.h"
#include "engine/image/valid_spans.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

TEST(ValidSpans, BridgeTheGapsOfRowsAndColumns) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(2);
  const cv::Mat mask = (cv::Mat_<uint8_t>(3, 5) << 0, 7, 0, 7, 0,  //
                        0, 0, 0, 0, 0,                             //
                        0, 0, 0, 7, 7);
  std::vector<PixelSpan> rows(3), columns(5);
  ImgPlane_RowRangesFill(pool.get(), AsView(mask), rows.data(), AsView(mask));
  // Must follow the row fill, which writes into mask: column 2 is empty at first and gets its span
  // {0, 1} from the bridged gap.
  ImgPlane_ColumnRanges(pool.get(), AsView(mask), columns.data());
  EXPECT_EQ(rows, (std::vector<PixelSpan>{{1, 4}, {-1, -1}, {3, 5}}));
  EXPECT_EQ(columns, (std::vector<PixelSpan>{{-1, -1}, {0, 1}, {0, 1}, {0, 3}, {2, 3}}));
  EXPECT_EQ(cv::sum(mask)[0], 5 * 255);
}

TEST(Percentiles, CutBothEndsOfTheSampledPixels) {
  // The sampled pixels hold 0..99 once each; all others, also in the odd last row and column, hold 250.
  const TestPlane<uint8_t> map(21, 21);
  View_Fill<uint8_t>(map, 250);
  for (int i = 0; i < 100; ++i) map.at(i % 10 * 2, i / 10 * 2) = static_cast<uint8_t>(i);
  EXPECT_EQ(ImageMat_HistPercentileRange(map, 0), (PercentileRange{0, 99}));
  // Read as thousandths, 45 of 100 samples is 4.5, and five drop at each end. A cut of 900 would
  // pass the middle, so both ends meet at 50.
  EXPECT_EQ(ImageMat_HistPercentileRange(map, 45), (PercentileRange{5, 94}));
  EXPECT_EQ(ImageMat_HistPercentileRange(map, 900), (PercentileRange{50, 50}));
  // 250 is held only off the even grid, so for these 15 rows other pixels are counted too.
  EXPECT_EQ(ImageMat_HistPercentileRange(map.rows({0, 15}), 0), (PercentileRange{0, 250}));
  EXPECT_EQ(ImageMat_HistPercentileRangeNonZero(map, 0), (PercentileRange{1, 99}));
  EXPECT_EQ(ImageMat_HistPercentileRangeMasked(map, map, 0, 40), (PercentileRange{41, 99}));
  EXPECT_EQ(ImageMat_HistPercentileRangeMaskedNonZero(map, map, 0, -1), (PercentileRange{1, 99}));
  // No mask value exceeds 255, and an empty selection gives a low end above the high one.
  EXPECT_EQ(ImageMat_HistPercentileRangeMasked(map, map, 20, 255), (PercentileRange{255, 0}));
}

TEST(Brightness, TheLogCurveReachesWhiteAtItsNorm) {
  const ToneLut table = BuildLogToneLut(1.6, 224);
  EXPECT_EQ((std::array<int, 4>{table[0], table[100], table[224], table[255]}), (std::array{1, 129, 255, 255}));
  EXPECT_EQ(BuildLogToneLut(1, 224)[77], 77);
}

TEST(Brightness, BringsTheMeanToTheReferenceUnlessItIsNear) {
  const auto reference = RandomPlane(1000, 40, 1, 70, 130);
  // The reference averages about 100; 97 is near enough to be left alone, 90 is not.
  for (const int mean : {55, 90, 97, 112, 150}) {
    const auto image = RandomPlane(1000, 40, 2, mean - 30, mean + 30);
    const cv::Mat before = AsCvMat(image).clone();
    ImageMat_MatchBrightness(reference, image);
    if (mean == 97) {
      EXPECT_TRUE(AreNear(AsCvMat(image), before));
    } else {
      EXPECT_NEAR(cv::mean(AsCvMat(image))[0], 100, 4) << mean;
    }
  }
}

TEST(Brightness, MeasuresOnlyTheValidPart) {
  const auto reference = RandomPlane(60, 40, 1, 70, 130);
  for (const bool byRanges : {false, true}) {
    const auto image = RandomPlane(60, 40, 2, 40, 80);
    View_Fill<uint8_t>(image.crop({0, 0, 30, 40}), 200);
    const std::vector<PixelSpan> whole(40, {0, 60}), rightHalf(40, {30, 60});
    if (byRanges) {
      ImageMat_MatchBrightnessRanges(reference, image, whole.data(), rightHalf.data());
    } else {
      ImageMat_MatchBrightnessInRect(reference, image, {30, 0, 60, 40});
    }
    EXPECT_NEAR(cv::mean(AsCvMat(image).colRange(30, 60))[0], 100, 4);
    // Both forms measure the right half, but the rectangle form also remaps this pixel outside it,
    // while the spans leave it alone.
    EXPECT_EQ(image.at(0, 0) == 200, byRanges);
  }
}

}  // namespace
}  // namespace zeph::test
