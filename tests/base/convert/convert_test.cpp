#include "base/convert/convert.h"

#include <map>
#include <set>
#include <string>

#include "base/convert/convert_engine.h"
#include "base/convert/kernel_table.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

using Triple = std::array<int, 3>;

/// Each plane's repeating group of bytes, and the pixels (across, down) that one group serves.
struct PlanePattern {
  std::string bytes;
  int across = 1, down = 1;
};

const std::map<uint32_t, std::vector<PlanePattern>> kPatterns = {{PIXEL_BGR24, {{"BGR"}}},
                                                                 {PIXEL_RGB24, {{"RGB"}}},
                                                                 {PIXEL_BGRA32, {{"BGRA"}}},
                                                                 {PIXEL_ARGB32, {{"ARGB"}}},
                                                                 {PIXEL_RGBA32, {{"RGBA"}}},
                                                                 {PIXEL_YUV24, {{"YUV"}}},
                                                                 {PIXEL_YUYV, {{"YUYV", 2}}},
                                                                 {PIXEL_YVYU, {{"YVYU", 2}}},
                                                                 {PIXEL_YUYV_ALT, {{"UYVY", 2}}},
                                                                 {PIXEL_VYUY, {{"VYUY", 2}}},
                                                                 {PIXEL_I420, {{"Y"}, {"U", 2, 2}, {"V", 2, 2}}},
                                                                 {PIXEL_YV12, {{"Y"}, {"V", 2, 2}, {"U", 2, 2}}},
                                                                 {PIXEL_I422H, {{"Y"}, {"U", 2, 1}, {"V", 2, 1}}},
                                                                 {PIXEL_I422V, {{"Y"}, {"U", 1, 2}, {"V", 1, 2}}},
                                                                 {PIXEL_I444, {{"Y"}, {"U"}, {"V"}}},
                                                                 {PIXEL_I444_ALT, {{"Y"}, {"V"}, {"U"}}},
                                                                 {PIXEL_NV12, {{"Y"}, {"UV", 2, 2}}},
                                                                 {PIXEL_NV21, {{"Y"}, {"VU", 2, 2}}},
                                                                 {PIXEL_SP422, {{"Y"}, {"UV", 2, 1}}}};

struct Sample {
  uint8_t* byte = nullptr;
  bool first = false;  ///< of the pixels that share it
};

Sample Locate(const PlaneImage& image, char channel, int x, int y) {
  int plane = 0;
  for (const auto& [bytes, across, down] : kPatterns.at(image.u32Format)) {
    const size_t place = x % 2 ? bytes.rfind(channel) : bytes.find(channel);
    if (place != std::string::npos) {
      return {PlaneImage_Plane(image, plane).row(y / down) + x / across * bytes.size() + place,
              channel == 'Y' || (x % across == 0 && y % down == 0)};
    }
    ++plane;
  }
  return {};
}

Triple Apply(ColorFormula formula, Triple in) {
  const auto [r, g, b] = in;
  const int luma = (19 * r + 38 * g + 7 * b) >> 6, y = in[0], u = in[1] - 128, v = in[2] - 128;
  switch (formula) {
    case ColorFormula::kEncode:
      return {luma, 128 + (9 * (b - luma) >> 4), 128 + (91 * (r - luma) >> 7)};
    case ColorFormula::kEncodeFloat:
      return {int(0.299f * r + 0.587f * g + 0.114f * b), 128 + int(-0.1687f * r - 0.3313f * g + 0.5f * b),
              128 + int(0.5f * r - 0.4187f * g - 0.0813f * b)};
    case ColorFormula::kEncodeCoarse:
      return {luma, 128 + ((b - luma) >> 1), 128 + (7 * (r - luma) >> 3)};
    case ColorFormula::kEncodeQ5:
      return {luma, 128 + (9 * (b - luma) >> 4), 128 + (23 * (r - luma) >> 5)};
    case ColorFormula::kDecodeRounded:
      return {(32 * y + 45 * v + 16) >> 5, (32 * y - 11 * u - 23 * v + 16) >> 5, (32 * y + 57 * u + 16) >> 5};
    case ColorFormula::kDecodeFloored:
      return {y + (45 * v >> 5), y - ((23 * v >> 5) + (11 * u >> 5)), y + (57 * u >> 5)};
    case ColorFormula::kDecodeFloat:
      return {int(y + 1.402f * v), int(y - 0.344f * u - 0.714f * v), int(y + 1.772f * u)};
    default:
      return in;
  }
}

void ConvertByPixel(const ImgCvtKernel& kernel, const PlaneImage& src, const PlaneImage& dst, uint8_t alpha) {
  const auto channelsOf = [](uint32_t format) { return format < PIXEL_YUV24 ? "RGB" : "YUV"; };
  for (int y = 0; y < src.i32Height; ++y) {
    for (int x = 0; x < src.i32Width; ++x) {
      Triple pixel;
      const int chromaRow = kernel.from == PIXEL_I444 && kernel.to == PIXEL_YUYV ? y & ~1 : y;
      for (int c = 0; c < 3; ++c) pixel[c] = *Locate(src, channelsOf(kernel.from)[c], x, c ? chromaRow : y).byte;
      pixel = Apply(kernel.formula, pixel);
      if (kernel.to == PIXEL_B5G6R5 || kernel.to == PIXEL_R5G6B5) {
        if (kernel.to == PIXEL_B5G6R5) std::swap(pixel[0], pixel[2]);
        const int word = pixel[0] / 8 * 2048 + pixel[1] / 4 * 32 + pixel[2] / 8;
        PlaneImage_Plane(dst, 0).as<Pixel2>().at(x, y) = {uint8_t(word), uint8_t(word >> 8)};
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const Sample sample = Locate(dst, channelsOf(kernel.to)[c], x, y);
        if (sample.first) *sample.byte = std::clamp(pixel[c], 0, 255);
      }
      if (const Sample sample = Locate(dst, 'A', x, y); sample.byte) {
        *sample.byte = kernel.to == PIXEL_ARGB32 ? 255 : alpha;
      }
    }
  }
}

bool UsesNV41(const ImgCvtKernel& kernel) { return kernel.from == PIXEL_NV41 || kernel.to == PIXEL_NV41; }

TEST(Convert, EveryPairMatchesAPixelByPixelConversion) {
  ASSERT_EQ(ImgCvt_Kernels().size(), 82u);
  for (const ImgCvtKernel& kernel : ImgCvt_Kernels()) {
    if (UsesNV41(kernel)) continue;
    SCOPED_TRACE(testing::Message() << std::hex << kernel.from << " to " << kernel.to);
    TestImage src(kernel.from, 1074, 4, 3), dst(kernel.to, 1074, 4, 5), expected(kernel.to, 1074, 4);
    src.fillRandom(1);
    ConvertByPixel(kernel, src, expected, 77);
    ASSERT_EQ(ImgCvt_Convert(&src, &dst, 77), PRIM_OK);
    EXPECT_TRUE(AreEqual(dst, expected));
    EXPECT_TRUE(dst.paddingIntact());
  }
}

TEST(Convert, OddSizesStayWithinThePlanesAndTheEngineGivesTheSameBytes) {
  ImgCvtEngine* engine = ImgCvt_CreateEngine(nullptr);
  std::set<int> tasks;
  for (const ImgCvtKernel& kernel : ImgCvt_Kernels()) {
    if (UsesNV41(kernel)) continue;
    SCOPED_TRACE(testing::Message() << std::hex << kernel.from << " to " << kernel.to);
    for (const int height : {3, 51}) {
      TestImage src(kernel.from, 37, height), direct(kernel.to, 37, height), threaded(kernel.to, 37, height);
      src.fillRandom(2);
      ASSERT_EQ(ImgCvt_Convert(&src, &direct), PRIM_OK);
      EXPECT_TRUE(direct.paddingIntact());
      const int task = *tasks.insert(ImgCvt_TaskIndex(src, direct)).first;
      ASSERT_EQ(ImgCvt_Run(engine, &src, &threaded, nullptr), task < 0 ? PRIM_ERR_IMAGE : PRIM_OK);
      EXPECT_TRUE(task < 0 || AreEqual(threaded, direct));
    }
  }
  EXPECT_EQ(tasks.size(), 46u + 1);
  TestImage oneRow(PIXEL_BGR24, 4, 1), tooLow(PIXEL_NV21, 4, 1);
  EXPECT_EQ(ImgCvt_Run(engine, &oneRow, &tooLow, nullptr), PRIM_ERR_IMAGE);
  EXPECT_EQ(ImgCvt_DestroyEngine(nullptr, engine), PRIM_OK);
  ExpectAllocationFailuresReported([] { return ImgCvt_DestroyEngine(nullptr, ImgCvt_CreateEngine(nullptr)); });
}

TEST(Convert, OnlyTheYV12DecodersCoverAnOddEdge) {
  for (const PixelFormat format : {PIXEL_NV21, PIXEL_YV12}) {
    TestImage src(format, 5, 5), dst(PIXEL_BGR24, 5, 5);
    for (int plane = 0; plane < 3; ++plane) View_Fill(src.plane(plane), plane == 0 ? 9 : 128);
    ASSERT_EQ(ImgCvt_Convert(&src, &dst), PRIM_OK);
    EXPECT_EQ(cv::countNonZero(AsCvMat(dst.plane(0)) == 9), 3 * (format == PIXEL_YV12 ? 25 : 16));
  }
}

TEST(Convert, RedKeepsItsKnownValues) {
  TestImage bgr(PIXEL_BGR24, 2, 2), nv21(PIXEL_NV21, 2, 2), rgb(PIXEL_RGB24, 2, 2);
  View_Fill(bgr.plane(0).as<Pixel3>(), {0, 0, 255});
  ASSERT_EQ(ImgCvt_BGR24ToNV21(&bgr, &nv21), PRIM_OK);
  EXPECT_EQ(nv21.plane(0).at(1, 1), 75);
  EXPECT_EQ(nv21.plane(1).as<Pixel2>().at(0, 0), (Pixel2{255, 85}));
  ASSERT_EQ(ImgCvt_NV21ToBGR24(&nv21, &bgr) | ImgCvt_NV21ToRGB24(&nv21, &rgb), PRIM_OK);
  EXPECT_EQ(bgr.plane(0).as<Pixel3>().at(1, 1), (Pixel3{0, 0, 254}));
  EXPECT_EQ(rgb.plane(0).as<Pixel3>().at(1, 1), (Pixel3{253, 0, 0}));
}

TEST(Convert, RefusesBadImages) {
  TestImage nv21(PIXEL_NV21, 4, 4), nv12(PIXEL_NV12, 4, 4), bgr(PIXEL_BGR24, 4, 4), wider(PIXEL_BGR24, 6, 4);
  EXPECT_EQ(ImgCvt_BGR24ToNV21(&bgr, nullptr), PRIM_ERR_NULL);
  EXPECT_EQ(ImgCvt_BGR24ToNV21(&bgr, &nv12), PRIM_ERR_IMAGE);
  EXPECT_EQ(ImgCvt_Convert(&nv21, &nv12), PRIM_ERR_IMAGE);
  EXPECT_EQ(ImgCvt_Convert(&wider, &nv21), PRIM_ERR_IMAGE);
  nv21.pPlane[1] = nullptr;
  EXPECT_EQ(ImgCvt_Convert(&bgr, &nv21), PRIM_ERR_NULL);
}

TEST(Convert, QuarterChromaGoesThereAndBackInPlace) {
  TestImage nv21(PIXEL_NV21, 8, 8);
  PlaneImage nv41 = nv21;
  nv41.u32Format = PIXEL_NV41;
  const auto chroma = [](std::initializer_list<uint8_t> values) {
    cv::Mat pairs, first = cv::Mat(values).reshape(1, 4);
    cv::merge(std::vector{first, first}, pairs);
    return pairs;
  };
  const cv::Mat pairs = AsCvMat(nv21.plane(1).as<Pixel2>());
  chroma({10, 20, 50, 50, 30, 41, 50, 50, 0, 0, 100, 100, 0, 0, 100, 100}).copyTo(pairs);
  ASSERT_EQ(ImgCvt_Convert(&nv21, &nv41), PRIM_OK);
  EXPECT_TRUE(AreNear(pairs, chroma({25, 50, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  ASSERT_EQ(ImgCvt_Convert(&nv41, &nv21), PRIM_OK);
  EXPECT_TRUE(AreNear(pairs, chroma({25, 38, 50, 50, 25, 38, 50, 50, 13, 44, 75, 75, 0, 50, 100, 100})));
}

TEST(Convert, PackedBuffersHoldTheirPlanesBackToBack) {
  const std::vector<uint8_t> yuyv{1, 10, 2, 20, 3, 11, 4, 21, 5, 0, 6, 0, 7, 0, 8, 0};
  std::vector<uint8_t> i420(12), nv12(12);
  ASSERT_EQ(ImgCvt_PackedYUYVToI420(yuyv.data(), i420.data(), {4, 2}), PRIM_OK);
  ASSERT_EQ(ImgCvt_PackedI420ToNV12(i420.data(), nv12.data(), {4, 2}), PRIM_OK);
  EXPECT_EQ(nv12, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 11, 21}));
}

}  // namespace
}  // namespace zeph::test
