/*
 * Checks two steps of image input: the bilinear resize of interleaved bytes and the conversion of
 * pixels into float planes. The resize is compared with OpenCV where it shrinks, and with bytes
 * worked out by hand where it halves, copies or enlarges. The conversion first runs without a
 * change of size, so that the channel order and grey value of each layout can be read off
 * directly, then with arguments it has to refuse and with failing allocations.
 */
#include "nn/pixel_input.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PixelInput, ShrinkingAgreesWithOpenCv) {
  for (const int channels : {1, 3, 4}) {
    // OpenCV takes rows before columns, the tested function width before height.
    cv::Mat source(29, 37, CV_8UC(channels)), expected, actual(17, 23, source.type());
    cv::randu(source, 0, 256);
    cv::resize(source, expected, actual.size());
    ASSERT_EQ(qvResizeBilinearU8(source.data, channels, 37, 29, actual.data, 23, 17), 0);
    // A difference of one is allowed, since the two may round differently.
    EXPECT_LE(cv::norm(actual, expected, cv::NORM_INF), 1);
  }
}

TEST(PixelInput, HalvingRoundsBlockMeansAndAnEqualSizeCopies) {
  const Bytes pixels = {0, 1, 10, 20, 0, 1, 30, 41, 0, 0, 255, 255, 0, 1, 255, 255};
  Bytes colours(3 * 3 * 2);
  // 17 * 15 = 255, so the 18 bytes all differ and none wraps.
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i * 15);
  const struct {
    int channels, width, height;
    const Bytes& source;
    int targetWidth, targetHeight;
    Bytes expected;
  } cases[] = {{1, 4, 4, pixels, 2, 2, {1, 25, 0, 255}},  // block sums 2, 101, 1 and 1020, then (sum + 2) >> 2
               {3, 3, 2, colours, 3, 2, colours}};
  for (const auto& [channels, width, height, source, targetWidth, targetHeight, expected] : cases) {
    Bytes actual(expected.size());
    ASSERT_EQ(qvResizeBilinearU8(source.data(), channels, width, height, actual.data(), targetWidth, targetHeight), 0);
    EXPECT_EQ(actual, expected) << channels;
  }
}

TEST(PixelInput, EnlargingExtrapolatesWithoutWrapping) {
  // The first of 4 samples lies at 0.5 * 0.5 - 0.5 = -0.25, which gives 200 + 0.25 * 100 = 225.
  // From 255 and 0 it would be 318.75 and is held at 255. Beyond the last pixel its value is kept:
  // the row ends with 100, not 75.
  const std::pair<Bytes, Bytes> cases[] = {
      {{200, 100}, {225, 175, 125, 100}}, {{255, 0}, {255, 191, 64, 0}}, {{77}, {77, 77, 77, 77}}};
  for (const auto& [line, expected] : cases) {
    const int length = static_cast<int>(line.size());
    // The same line serves as one row and as one column, so both directions must agree.
    Bytes row(4), column(4);
    ASSERT_EQ(qvResizeBilinearU8(line.data(), 1, length, 1, row.data(), 4, 1), 0);
    ASSERT_EQ(qvResizeBilinearU8(line.data(), 1, 1, length, column.data(), 1, 4), 0);
    EXPECT_EQ(row, expected);
    EXPECT_EQ(column, expected);
  }
}

TEST(PixelInput, OnlyOneThreeOrFourChannelsAreResized) {
  Bytes source(4 * 4 * 2, 9), target(2 * 2 * 2, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qvResizeBilinearU8(source.data(), 2, 4, 4, target.data(), 2, 2), 612u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "input_channel = 2 : not implemented!\n");
  // The refused call leaves the target as it was.
  EXPECT_EQ(target, Bytes(8, 0));
  EXPECT_EQ(qvResizeBilinearU8(nullptr, 1, 4, 4, target.data(), 2, 2), 610u);
}

TEST(PixelInput, EveryLayoutYieldsItsPlanes) {
  const uint8_t pixel[] = {200, 21, 30, 40};  // luma 75.9 read as RGB, 43.99 read as BGR
  const struct {
    uint32_t layout;
    int bytes;
    // In the order of the output planes. Three equal values are a grey repeated in each plane, and
    // luma is cut to a whole number, 75.9 to 75.
    std::vector<float> planes;
  } cases[] = {{1, 3, {200, 21, 30}},
               {2, 3, {200, 21, 30}},
               {4, 1, {200}},
               {8, 4, {200, 21, 30, 40}},
               {0x10002, 3, {30, 21, 200}},
               {0x20001, 3, {30, 21, 200}},
               {0x10008, 4, {200, 21, 30}},
               {0x20008, 4, {30, 21, 200}},
               {0x10004, 1, {200, 200, 200}},
               {0x20004, 1, {200, 200, 200}},
               {0x40001, 3, {75}},
               {0x40002, 3, {43}},
               {0x40008, 4, {75}}};
  constexpr int kWidth = 37, kPitch = 40;
  for (const auto& [layout, bytes, planes] : cases) {
    Bytes row;
    for (int x = 0; x < kWidth; ++x) row.insert(row.end(), pixel, pixel + bytes);
    // Both start as zeros and only 37 of every 40 floats are expected to change, so a write into
    // the gap after a row shows.
    std::vector<float> actual(planes.size() * kPitch), expected = actual;
    for (size_t c = 0; c < planes.size(); ++c) std::fill_n(&expected[c * kPitch], kWidth, planes[c]);
    const QvrtFloatPlanes out{actual.data(), static_cast<int>(planes.size()), 1, kWidth, kPitch};
    ASSERT_EQ(qvResizePixelsToPlanar(row.data(), bytes, kWidth, 1, layout, out), 0);
    EXPECT_EQ(actual, expected) << std::hex << layout;
  }
}

TEST(PixelInput, RefusesWhatDoesNotFit) {
  const uint8_t pixels[12] = {};
  float planes[12];
  const QvrtFloatPlanes out{planes, 3, 1, 1, 4};
  EXPECT_EQ(qvResizePixelsToPlanar(pixels, 3, 1, 1, 0x10001, out), 580);
  EXPECT_EQ(qvResizePixelsToPlanar(pixels, 1, 2, 2, QVRT_PIXEL_RGB, out), 580);
  EXPECT_EQ(qvResizePixelsToPlanar(pixels, 4, 1, 1, QVRT_PIXEL_RGBA, out), 580);
  EXPECT_EQ(qvResizePixelsToPlanar(nullptr, 3, 2, 2, QVRT_PIXEL_RGB, out), 580);
  // Four pixels have to be reduced to one here, with a layout and planes that fit each other.
  ExpectAllocationFailuresReported([&] { return qvResizePixelsToPlanar(pixels, 3, 2, 2, QVRT_PIXEL_RGB, out); });
}

}  // namespace
}  // namespace zeph::test
