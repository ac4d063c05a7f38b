/*
 * Compares the guided filter with a plain double-precision version. Reference shrinks guide and
 * source, fits in each window a linear model that predicts the source from the guide's channels,
 * averages the coefficients, enlarges them and applies them to the full-size guide. The filter
 * writes over its source here, so expected images are computed first. The last test covers
 * argument checks and the context, which needs a guide before it can filter.
 */
#include "engine/image/filters/guided_filter.h"

#include <opencv2/imgproc.hpp>

#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

int ChannelsOf(const PlaneImage& image) { return image.u32Format == PIXEL_GRAY ? 1 : 3; }

cv::Mat Channel(const TestImage& image, int channel) {
  cv::Mat plane;
  // Reshaping regroups the bytes of a row into pixels: 135 bytes become 45 pixels of three
  // channels.
  cv::extractChannel(AsCvMat(image.plane(0)).clone().reshape(ChannelsOf(image)), plane, channel);
  return plane;
}

cv::Mat_<double> Resized(const cv::Mat& plane, cv::Size size) {
  cv::Mat resized;
  cv::resize(cv::Mat_<double>(plane), resized, size);
  return resized;
}

/// The textbook filter in double precision.
cv::Mat Reference(const TestImage& guide, const cv::Mat& source, int radius, double eps, int subsample) {
  // Integer division sets the reduced window: with subsample 2, radius 5 gives 2 * 2 + 1 = 5,
  // while radius 1 gives a single pixel.
  const int channels = ChannelsOf(guide), side = radius / subsample * 2 + 1;
  const cv::Size working = source.size() / subsample;
  const auto shrink = [&](const cv::Mat& plane) {
    // The nudge settles ties upward: OpenCV rounds 2.5 to the even 2, but 2.501 to 3.
    return cv::Mat_<double>(cv::Mat_<uint8_t>(Resized(plane, working) + 1e-3));
  };
  const auto mean = [&](const cv::Mat& plane) {
    cv::Mat_<double> result;
    cv::blur(plane, result, {side, side}, {-1, -1}, cv::BORDER_REPLICATE);
    return result;
  };
  std::vector<cv::Mat_<double>> planes, means, covariances, terms;  // the guide's channels, then the source
  for (int c = 0; c <= channels; ++c) {
    planes.push_back(shrink(c < channels ? Channel(guide, c) : source));
    means.push_back(mean(planes[c]));
    // Cloned because cv::Mat copies share pixels, and the solving loop overwrites terms while it
    // still reads means.
    terms.push_back(means[c].clone());
  }
  for (int c = 0; c < channels; ++c) {
    // Each guide channel adds a row: its covariances with all guide channels, then with the
    // source. Three channels give 12 planes, which fill the 3 by 4 system below in order of k.
    for (int d = 0; d <= channels; ++d) covariances.push_back(mean(planes[c].mul(planes[d])) - means[c].mul(means[d]));
  }
  for (int i = 0; i < working.area(); ++i) {
    cv::Mat_<double> system(channels, channels + 1);
    for (int k = 0; k < channels * (channels + 1); ++k) system(k) = covariances[k](i);
    // eps on the diagonal keeps the matrix invertible where the guide is flat, and pulls the
    // slopes toward zero.
    const cv::Mat_<double> slopes =
        (system.colRange(0, channels) + eps * cv::Mat::eye(channels, channels, CV_64F)).inv() * system.col(channels);
    // Stores each slope and takes slope times guide mean from the source mean, which leaves the
    // intercept in the last term.
    for (int c = 0; c < channels; ++c) terms[channels](i) -= (terms[c](i) = slopes(c)) * means[c](i);
  }
  cv::Mat result = Resized(mean(terms[channels]), source.size());
  for (int c = 0; c < channels; ++c)
    result += Resized(mean(terms[c]), source.size()).mul(cv::Mat_<double>(Channel(guide, c)));
  return cv::Mat_<uint8_t>(result);
}

TEST(GuidedFilter, IsWithinOneOfDoublePrecision) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(3);
  const struct {
    uint32_t guideFormat, sourceFormat;
    Size size;
    int radius, subsample, tolerance;
  } cases[] = {{PIXEL_GRAY, PIXEL_GRAY, {45, 37}, 7, 1, 1},  {PIXEL_BGR24, PIXEL_BGR24, {45, 37}, 2, 1, 1},
               {PIXEL_BGR24, PIXEL_GRAY, {70, 38}, 5, 2, 1}, {PIXEL_GRAY, PIXEL_BGR24, {72, 40}, 6, 4, 1},
               {PIXEL_BGR24, PIXEL_GRAY, {3, 2}, 5, 1, 1},   {PIXEL_GRAY, PIXEL_GRAY, {16, 16}, 1, 2, 1},
               {PIXEL_BGR24, PIXEL_GRAY, {71, 39}, 4, 2, 2}};  // uneven ratios shrink with rounded weights
  for (const auto& test : cases) {
    for (TaskPool* workers : {static_cast<TaskPool*>(nullptr), pool.get()}) {
      TestImage guide(test.guideFormat, test.size.width, test.size.height),
          image(test.sourceFormat, test.size.width, test.size.height);
      guide.fillRandom(1);
      image.fillRandom(2);
      std::vector<cv::Mat> expected;
      for (int c = 0; c < ChannelsOf(image); ++c)
        expected.push_back(Reference(guide, Channel(image, c), test.radius, 65, test.subsample));
      const GuidedFilterParam param{test.radius, 65, test.subsample > 1 ? GUIDED_FILTER_FAST : GUIDED_FILTER_PLAIN,
                                    test.subsample};
      ASSERT_EQ(GuidedFilter_Run(nullptr, workers, guide, image, image, param), POK);
      for (int c = 0; c < ChannelsOf(image); ++c)
        EXPECT_TRUE(AreNear(Channel(image, c), expected[c], test.tolerance)) << test.size.width;
      EXPECT_TRUE(image.paddingIntact());
    }
  }
}

TEST(GuidedFilter, ChecksItsArgumentsAndTakesANewGuide) {
  TestImage grey(PIXEL_GRAY, 9, 3), colour(PIXEL_BGR24, 9, 3), yuv(PIXEL_NV21, 8, 4), other(PIXEL_GRAY, 8, 3);
  const Owned<GuidedFilterCtx> context = GuidedFilter_CreateOwned();
  const GuidedFilterParam fast{.mode = GUIDED_FILTER_FAST};
  EXPECT_EQ(GuidedFilter_Filter(context.get(), nullptr, &grey, &grey), PERR_INVALID_ARG);
  for (const GuidedFilterParam& bad :
       {GuidedFilterParam{.radius = -1}, {.eps = 0}, {.mode = 3}, {.mode = 2, .subsample = 0}}) {
    EXPECT_EQ(GuidedFilter_SetGuide(context.get(), nullptr, &grey, &bad), PERR_INVALID_ARG);
  }
  EXPECT_EQ(GuidedFilter_SetGuide(context.get(), nullptr, &yuv, &fast), PERR_UNSUPPORTED);
  ASSERT_EQ(GuidedFilter_SetGuide(context.get(), nullptr, &other, &fast), POK);
  ASSERT_EQ(GuidedFilter_SetGuide(context.get(), nullptr, &colour, &fast), POK);  // lower than its subsample
  EXPECT_EQ(GuidedFilter_Filter(context.get(), nullptr, &grey, &grey), POK);
  // grey was never filled, so it is flat at the guard byte. A flat source has no covariance with
  // the guide, and its value must survive.
  EXPECT_EQ(grey.plane(0).at(4, 1), kGuardByte);
  EXPECT_EQ(GuidedFilter_Filter(context.get(), nullptr, &grey, &colour), PERR_INVALID_ARG);
  // The second guide has replaced the first: it is 9 pixels wide, other only 8.
  EXPECT_EQ(GuidedFilter_Filter(context.get(), nullptr, &other, &other), PERR_INVALID_ARG);
  // Nine BGR pixels need 27 bytes, so a pitch of 9 cannot hold a row.
  colour.i32Pitch[0] = 9;
  EXPECT_EQ(GuidedFilter_Filter(context.get(), nullptr, &colour, &colour), PERR_INVALID_ARG);
  ExpectAllocationFailuresReported([&] {
    return GuidedFilter_Run(nullptr, nullptr, grey, grey, grey, {4, 1, GUIDED_FILTER_FAST, 2});
  });
}

}  // namespace
}  // namespace zeph::test
