/*
 * Checks the denoiser, the skin-tone resize and the box filter against slow reference code, OpenCV
 * or known properties. For the denoiser, DenoisedPlane cuts a plane into bands and chunks;
 * DenoisedChunk builds a pyramid of a chunk, filters it from the coarsest level down with
 * RangeMean and passes the residual on through Corrected. DenoisedChroma brings the chroma layouts
 * to planes of that form. The reference repeats the integer rounding and the chunk order of the
 * library, so both have to change together.
 */
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "lowlight/denoise/box_filter.h"
#include "lowlight/denoise/multi_scale_denoise.h"
#include "lowlight/denoise/skin_tone.h"
#include "support/lowlight_scenes.h"
#include "support/plane_cases.h"

namespace zeph::test {
namespace {

using Levels = cv::Mat_<int>;

// The scheme pixel by pixel.

Levels Halved(const Levels& src) {
  // The inner weights are 1, 2, 1 around sample 2 * i, and both ends use two samples. Length 5
  // gives {0, 1}, {1, 2, 2, 3} and {3, 4}; with length 6 the last pair is again {3, 4} and sample
  // 5 goes unread. The length must be at least 2.
  const auto taps = [](int i, int length) -> std::vector<int> {
    if (i == 0) return {0, 1};
    if (2 * (i + 1) >= length) return {2 * i - 1, 2 * i};
    return {2 * i - 1, 2 * i, 2 * i, 2 * i + 1};
  };
  Levels dst((src.rows + 1) / 2, (src.cols + 1) / 2);
  for (auto pixel = dst.begin(); pixel != dst.end(); ++pixel) {
    int sum = 0, count = 0;
    for (const int y : taps(pixel.pos().y, src.rows)) {
      for (const int x : taps(pixel.pos().x, src.cols)) sum += src(y, x), ++count;
    }
    *pixel = (sum + count / 2) / count;
  }
  return dst;
}

// Adds the enlarged residual to the fine level. Where both coordinates are even, the four reads
// hit one sample r, and (4 * r + 2) >> 2 gives r back; odd positions average their neighbours.
Levels Corrected(const Levels& fine, const Levels& residual) {
  Levels dst(fine.size());
  for (auto pixel = dst.begin(); pixel != dst.end(); ++pixel) {
    // With 6 columns the residual has 3, and column 5 would need sample (5 + 1) / 2 = 3, past its
    // end. Column 5 therefore takes the whole result of column 4, fine value included.
    const int x = std::min(pixel.pos().x, (fine.cols - 1) & ~1), y = std::min(pixel.pos().y, (fine.rows - 1) & ~1);
    const int sum = residual(y / 2, x / 2) + residual(y / 2, (x + 1) / 2) + residual((y + 1) / 2, x / 2) +
                    residual((y + 1) / 2, (x + 1) / 2);
    *pixel = std::clamp(fine(y, x) + ((sum + 2) >> 2), 0, 255);
  }
  return dst;
}

// Weighs the 3 x 3 neighbours by how near their values are to the centre, which has the full
// weight 255. Columns beyond the edge drop out but rows are clamped, so on the first row the
// centre also counts as its own upper neighbour.
int RangeMean(const Levels& src, int x, int y, bool inner, float strength, float borderStrength) {
  int sum = 255 * src(y, x), total = 255;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= src.cols) continue;
      const int value = src(std::clamp(y + dy, 0, src.rows - 1), x + dx), d = std::abs(value - src(y, x));
      // d / 2 is an integer division. With d = 6 and a strength of 36 the inner weight is exp(-24
      // / 36) * 255, rounded to 131; with a border strength of 60 it is exp(-12 / 60) * 255,
      // rounded to 209.
      const int weight =
          static_cast<int>(std::exp(inner ? -d * (d / 2 + 1) / strength : -2 * d / borderStrength) * 255 + 0.5f);
      sum += weight * value;
      total += weight;
    }
  }
  // The reciprocal is truncated, so the result can fall below the true quotient: nine values of
  // 255 at full weight give 586372 * 456 >> 20 = 254.
  return (sum + total / 2) * ((1 << 20) / total) >> 20;
}

Levels DenoisedChunk(const Levels& chunk, const Rect& inner, int levels, float strength) {
  std::vector<Levels> pyramid{chunk, Levels((chunk.rows + 1) / 2, (chunk.cols + 1) / 2)};
  // Level 1 takes every second pixel unsmoothed; Halved smooths only from level 2 on.
  for (auto pixel = pyramid[1].begin(); pixel != pyramid[1].end(); ++pixel) *pixel = chunk(2 * pixel.pos());
  while (std::ssize(pyramid) <= levels) pyramid.push_back(Halved(pyramid.back()));
  Levels residual;
  for (int level = levels; level >= 1; --level) {
    const Levels work = level == levels ? pyramid[level] : Corrected(pyramid[level], residual);
    // The strength shrinks towards the coarse levels: 36 becomes 36, 24 and 16 at levels 1, 2 and
    // 3.
    const auto decay = static_cast<float>(std::pow(0.6666666865348816, level - 1));
    // The residual is taken against the uncorrected level, so it carries the coarser corrections
    // on to the finer levels together with this level's own.
    residual = Levels(work.size());
    for (auto pixel = residual.begin(); pixel != residual.end(); ++pixel) {
      const int x = pixel.pos().x, y = pixel.pos().y, scale = 1 << level;
      // A pixel is inner only if the whole square it stands for lies in the rectangle: at level 2,
      // x = 3 covers columns 12 to 15, so left may be at most 12 and right at least 16.
      const bool inside = x > 0 && y > 0 && x < work.cols - 1 && y < work.rows - 1 && x * scale >= inner.left &&
                          y * scale >= inner.top && (x + 1) * scale <= inner.right && (y + 1) * scale <= inner.bottom;
      *pixel =
          std::clamp(RangeMean(work, x, y, inside, decay * strength, decay * 60) - pyramid[level](y, x), -128, 127);
    }
  }
  return Corrected(chunk, residual);
}

/// The scheme over a whole plane whose non-empty bands start at `bandStarts`. A chunk sees the corrected rows of its
/// own band, but the input rows of all others.
cv::Mat DenoisedPlane(const cv::Mat& input, std::span<const int> bandStarts, int chunkRows, int margin,
                      const Rect& inner, int levels) {
  Levels expected(input.size()), seen;
  for (size_t band = 0; band < bandStarts.size(); ++band) {
    // Starting each band from the input again keeps the result independent of the order in which
    // bands run.
    input.convertTo(seen, CV_32S);
    const int bandEnd = band + 1 < bandStarts.size() ? bandStarts[band + 1] : input.rows;
    for (int start = bandStarts[band]; start < bandEnd; start += chunkRows) {
      // With 3 levels the margin is 16, so the chunk from 240 to 480 reads rows 224 to 495. Rows
      // 224 to 239 are already corrected by the chunk before it, while 480 to 495 are still input.
      const int end = std::min(start + chunkRows, bandEnd), top = std::max(start - margin, 0),
                bottom = std::min(end + margin, input.rows);
      // Moves the inner rectangle into the chunk's rows; a top above the chunk becomes negative,
      // which sets no limit there.
      const Rect chunkInner{inner.left, inner.top - top, inner.right, std::min(inner.bottom, bottom) - top};
      // The strength has to match the 36 that the test passes to the library.
      const Levels rows =
          DenoisedChunk(seen.rowRange(top, bottom), chunkInner, levels, 36).rowRange(start - top, end - top);
      rows.copyTo(seen.rowRange(start, end));
      rows.copyTo(expected.rowRange(start, end));
    }
  }
  cv::Mat bytes;
  expected.convertTo(bytes, CV_8U);
  return bytes;
}

/// Every `step`-th column from `column` on, of every `rowStep`-th row.
cv::Mat Subsampled(const cv::Mat& samples, int column, int step, int rowStep) {
  cv::Mat out((samples.rows + rowStep - 1) / rowStep, (samples.cols - column + step - 1) / step, CV_8U);
  for (int y = 0; y < out.rows; ++y) {
    for (int x = 0; x < out.cols; ++x) out.at<uint8_t>(y, x) = samples.at<uint8_t>(y * rowStep, column + x * step);
  }
  return out;
}

/// Writes `samples`, as ChromaOf gives them, into the image.
void SetChroma(const TestImage& image, const cv::Mat& samples) {
  if (LowLight_IsPackedFormat(image.u32Format)) {
    cv::insertChannel(samples, AsCvMat(image.plane(0).as<Pixel2>()), 1 - PackedLumaByte(image));
    return;
  }
  const int rows = image.plane(1).height;
  samples.rowRange(0, rows).copyTo(AsCvMat(image.plane(1)));
  samples.rowRange(rows, 2 * rows).copyTo(AsCvMat(image.plane(2)));
}

/// The chroma that the scheme gives for an image of three planes or a packed one, as ChromaOf gives it.
cv::Mat DenoisedChroma(uint32_t format, const cv::Mat& chroma, const std::vector<int>& bandStarts, int levels,
                       const Rect& inner) {
  std::vector<int> halfStarts;
  for (const int start : bandStarts) halfStarts.push_back(start / 2);
  const Rect halfInner{inner.left / 2, inner.top / 2, inner.right / 2, inner.bottom / 2};
  const int margin = 2 << levels;
  cv::Mat expected(chroma.size(), CV_8U);
  if (LowLight_IsPackedFormat(format)) {
    // U and V of the even rows, in chunks of the same image rows as the luma.
    for (const int offset : {0, 1}) {
      // A plane row stands for two image rows here, which halves the margin along with the chunk.
      const cv::Mat plane =
          DenoisedPlane(Subsampled(chroma, offset, 2, 2), halfStarts, 120, margin / 2, halfInner, levels);
      for (int y = 0; y < chroma.rows; ++y) {
        for (int x = offset; x < chroma.cols; x += 2) expected.at<uint8_t>(y, x) = plane.at<uint8_t>(y / 2, x / 2);
      }
    }
    return expected;
  }
  // Planes of full height are denoised on the first row of each whole pair; a last single row keeps its input.
  const bool fullHeight = format == PIXEL_I422H;
  for (int index = 0, rows = chroma.rows / 2; index < 2; ++index) {
    const cv::Mat plane = chroma.rowRange(index * rows, (index + 1) * rows);
    const int denoisedRows = fullHeight ? rows & ~1 : rows;
    const cv::Mat denoised = DenoisedPlane(fullHeight ? Subsampled(plane.rowRange(0, denoisedRows), 0, 1, 2) : plane,
                                           halfStarts, 240, margin, halfInner, levels);
    plane.copyTo(expected.rowRange(index * rows, (index + 1) * rows));
    for (int y = 0; y < denoisedRows; ++y) {
      denoised.row(fullHeight ? y / 2 : y).copyTo(expected.row(index * rows + y));
    }
  }
  return expected;
}

/// Noise over a step, with a bright stripe in the last two rows.
cv::Mat StripedStep(Size size, unsigned seed) {
  cv::Mat levels = NoisyStep(size, 40, 200, 6, seed);
  levels.rowRange(std::max(size.height - 2, 0), size.height) = 240;
  return levels;
}

TEST(MultiScaleDenoise, EqualsTheSchemeChunkByChunk) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  struct Case {
    uint32_t format;
    Size size;
    int levels;
    std::vector<int> bandStarts;  ///< of the bands that are not empty
  };
  // The expected level count goes with the size. 2566 rows make 11 chunks of up to 240 rows, which
  // four bands share as 3, 3, 2 and 3.
  std::vector<Case> cases{{PIXEL_NV21, {102, 100}, 1, {0}},
                          {PIXEL_NV21, {1282, 30}, 2, {0}},
                          {PIXEL_NV21, {38, 2566}, 3, {0, 720, 1440, 1920}}};
  // At these heights a band of the luma or of the chroma ends one row above the end of its plane. The bands start
  // every 240 rows.
  for (const int height : {241, 242, 481, 482, 721, 722}) {
    std::vector<int> bandStarts;
    for (int start = 0; start < height; start += 240) bandStarts.push_back(start);
    for (const uint32_t format : {PIXEL_I420, PIXEL_I422H, height % 2 ? PIXEL_YUYV : PIXEL_YUYV_ALT})
      cases.push_back({format, {102, height}, 1, bandStarts});
  }
  for (const auto& [format, size, levels, bandStarts] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " " << size.width << " x " << size.height);
    const cv::Mat luma = StripedStep(size, 1);
    const TestImage src = GreyFrame(format, luma), dst(format, size.width, size.height, 2);
    const bool withChroma = !PixelFormat_IsSemiPlanar420(format);
    const cv::Mat chroma = withChroma ? StripedStep({ChromaOf(src).cols, ChromaOf(src).rows}, 2) : cv::Mat();
    if (withChroma) SetChroma(src, chroma);
    const Rect inner = LowLight_DenoiseInnerRect(size);
    ASSERT_EQ(LowLight_MultiScaleDenoise(nullptr, pool.get(), src, &dst, inner, true, 36, 36), POK);

    EXPECT_TRUE(AreNear(LumaOf(dst), DenoisedPlane(luma, bandStarts, 240, 2 << levels, inner, levels)));
    if (withChroma) {
      EXPECT_TRUE(AreNear(ChromaOf(dst), DenoisedChroma(format, chroma, bandStarts, levels, inner)));
    }
    EXPECT_TRUE(dst.paddingIntact());
  }
}

TEST(MultiScaleDenoise, TreatsChromaByLayoutAndTakesAnySize) {
  const Owned<TaskPool> pool = TaskPool_CreateOwned(4);
  for (const uint32_t format : kFrameFormats) {
    for (const Size size : {Size{120, 483}, {2, 2}, {2600, 4}, {4, 1300}}) {
      SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " " << size.width << " x " << size.height);
      const TestImage image(format, size.width, size.height);
      for (int plane = 0; plane < 3 && !image.plane(plane).empty(); ++plane)
        FillRandom(image.plane(plane), plane, 120, 136);
      const cv::Mat luma = LumaOf(image), chroma = ChromaOf(image);
      // Without a destination the image is denoised in place, and the false flag must leave the
      // luma as it was.
      ASSERT_EQ(LowLight_MultiScaleDenoise(nullptr, pool.get(), image, nullptr, LowLight_DenoiseInnerRect(size), false,
                                           0, 80),
                POK);
      EXPECT_TRUE(image.paddingIntact());
      EXPECT_TRUE(AreNear(LumaOf(image), luma));
      if (size.width != 120) continue;

      const cv::Mat result = ChromaOf(image);
      if (format != PIXEL_I420 && !PixelFormat_IsSemiPlanar420(format)) {
        EXPECT_TRUE(AreNear(result.row(241), result.row(240)));
      }
      const bool interleaved = PixelFormat_GetLayout(format).planeCount == 2;
      // This checks both directions: with two planes the chroma row must stay exactly as it was,
      // and in the other layouts it must change.
      EXPECT_EQ(cv::countNonZero(result.row(40) != chroma.row(40)) == 0, interleaved);
      EXPECT_NEAR(cv::mean(result)[0], 128, 0.5);
    }
  }
  const TestImage grey(PIXEL_GRAY, 8, 8);
  EXPECT_EQ(LowLight_MultiScaleDenoise(nullptr, nullptr, grey, nullptr, {}, true, 1, 1), PERR_UNSUPPORTED);
}

TEST(MultiScaleDenoise, PackedLumaIsCorrectedLikePlanarLumaButLessOnSkin) {
  constexpr Size kSize{700, 260};
  const cv::Mat luma = NoisyStep(kSize, 150, 150, 5);
  const auto denoised = [&](const TestImage& image) {
    EXPECT_EQ(
        LowLight_MultiScaleDenoise(nullptr, nullptr, image, nullptr, LowLight_DenoiseInnerRect(kSize), true, 80, 0),
        POK);
    return LumaOf(image);
  };
  const cv::Mat planar = denoised(GreyFrame(PIXEL_NV21, luma));
  for (const uint32_t format : {PIXEL_YUYV, PIXEL_YUYV_ALT}) {
    const TestImage image = GreyFrame(format, luma);
    const int chromaByte = 1 - PackedLumaByte(image);
    // A Pixel4 spans two image pixels, so columns 200 to 350 are pixels 400 to 700. The areas
    // compared below keep at least 20 pixels away from the left edge of this region.
    const cv::Mat skin = AsCvMat(image.plane(0).as<Pixel4>().crop({200, 130, 350, 260}));
    cv::insertChannel(cv::Mat(skin.size(), CV_8U, 108), skin, chromaByte);
    cv::insertChannel(cv::Mat(skin.size(), CV_8U, 153), skin, chromaByte + 2);
    const cv::Mat packed = denoised(image);
    const cv::Rect onSkin(430, 160, 200, 90), elsewhere(0, 0, 380, 260);
    EXPECT_TRUE(AreNear(packed(elsewhere), planar(elsewhere)));
    EXPECT_LT(cv::norm(packed(onSkin), luma(onSkin)), 0.4 * cv::norm(planar(onSkin), luma(onSkin)));
  }
}

TEST(SkinTone, ResizeIsBilinearAndConvertsFullRange) {
  const cv::Mat luma = NoisyStep({66, 41}, 90, 160, 15);
  const TestImage image = GreyFrame(PIXEL_YUYV_ALT, luma);
  for (const Size size : {Size{20, 13}, {66, 41}, {100, 90}}) {
    const TestPlane<Pixel3> bgr(size.width, size.height);
    ASSERT_EQ(LowLight_ResizePackedToBGR24(nullptr, image, bgr), POK);
    cv::Mat expected;
    cv::resize(luma, expected, {size.width, size.height});
    cv::cvtColor(expected, expected, cv::COLOR_GRAY2BGR);
    EXPECT_TRUE(AreNear(AsCvMat(bgr), expected, 1));
  }
  // The bytes hold chroma 108 and 158 and luma 100 twice. Blue is 100 + 1.772 * (108 - 128) = 64.6
  // and red 100 + 1.402 * (158 - 128) = 142.1, which round to the 65 and 142 expected below.
  View_Fill(image.plane(0).as<Pixel4>(), {108, 100, 158, 100});
  const TestPlane<Pixel3> bgr(2, 1);
  ASSERT_EQ(LowLight_ResizePackedToBGR24(nullptr, image, bgr), POK);
  EXPECT_EQ(bgr.at(1, 0), (Pixel3{65, 85, 142}));
}

TEST(LowLightBoxFilter, AveragesTheClippedWindowAtEverySizeAlsoInPlace) {
  constexpr LowLightBoxRadii kRadii{.left = 5, .top = 2, .right = 0, .bottom = 4};
  const auto expectMeans = [&](View<uint8_t> actual, View<uint8_t> src, int channels) {
    const cv::Mat pixels = AsCvMat(src).clone().reshape(channels);
    EXPECT_TRUE(FollowsRule(actual, [&](int byte, int y) {
      const cv::Rect window = cv::Rect(byte / channels - 5, y - 2, 6, 7) & cv::Rect(0, 0, pixels.cols, pixels.rows);
      // The product only just fits an int: 42 samples of 255 sum to 10710, and 10710 * 199728 =
      // 2139086880 stays below 2147483648. The shift then gives 254, as the reciprocal is
      // truncated.
      return static_cast<int>(cv::sum(pixels(window))[byte % channels]) * ((1 << 23) / window.area()) >> 23;
    }));
  };
  ForEachPlaneCase([&](TaskPool*, View<uint8_t> src, View<uint8_t> dst) {
    View_Copy(src, dst);
    ASSERT_EQ(LowLight_BoxFilter(nullptr, dst, dst, kRadii), POK);
    expectMeans(dst, src, 1);
    // Reach in height alone, with none to the left or right, is refused.
    EXPECT_EQ(LowLight_BoxFilter(nullptr, src, dst, {0, 1, 0, 1}), PERR_INVALID_ARG);
  });
  const TestPlane<Pixel3> src = RandomPlane<Pixel3>(21, 13, 1), dst(21, 13, 1);
  ASSERT_EQ(LowLight_BoxFilter(nullptr, src, dst, kRadii), POK);
  expectMeans(dst.as<uint8_t>(), src.as<uint8_t>(), 3);
}

}  // namespace
}  // namespace zeph::test
