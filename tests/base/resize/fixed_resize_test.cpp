/*
 * Checks the resizers that take a caller's work buffer and the engine that spreads resizing over
 * threads. The fixed resizers scale 36 x 12 to 24 x 16, where luma and packed pixels are compared
 * with `CornerAligned` and chroma with the one source sample it must come from. The engine has to
 * give the same bytes as the single-threaded functions. It borrows a pool passed to it and works
 * without one as well.
 */
#include "base/resize/fixed_resize.h"

#include <opencv2/imgproc.hpp>

#include "base/resize/plane_resize.h"
#include "base/resize/resize_engine.h"
#include "support/images.h"
#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

// Steps of 1.5 and 0.75 are exact in every fixed-point format, and in OpenCV's.
constexpr Size kSource{36, 12}, kTarget{24, 16};

// `cv::resize` would align pixel centres, so an affine warp is used instead. With the inverse-map
// flag the matrix leads from target to source: target (10, 6) reads source (15, 4.5).
cv::Mat CornerAligned(const cv::Mat& source, int interpolation = cv::INTER_LINEAR) {
  cv::Mat out;
  cv::warpAffine(source, out, cv::Matx23d(1.5, 0, 0, 0, 0.75, 0), {kTarget.width, kTarget.height},
                 interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return out;
}

/// Exactly the stated size, so that the address sanitizer sees an overrun.
std::vector<uint16_t> WorkOf(double elementsPerColumn) {
  return std::vector<uint16_t>(elementsPerColumn * kTarget.width);
}

TEST(FixedResize, PackedPixelsFollowTheCornerAlignedMapping) {
  const auto colour = RandomPlane<Pixel3>(kSource.width, kSource.height, 1);
  const TestPlane<Pixel3> scaled(kTarget.width, kTarget.height);
  auto work = WorkOf(8);
  ASSERT_EQ(ImgResize_Pixel24Bilinear(work, colour, scaled), PRIM_OK);
  EXPECT_TRUE(AreNear(AsCvMat(scaled), CornerAligned(AsCvMat(colour)), 1));

  const auto wide = RandomPlane<Pixel4>(40, 15, 2);
  const TestPlane<Pixel4> cropped(kTarget.width, kTarget.height);
  // Fails for its work buffer alone: this resizer needs 10 elements per column, and the same call
  // succeeds once `work` has grown.
  EXPECT_EQ(ImgResize_Pixel32CropBilinear(work, wide, cropped, {4, 3, 40, 15}), PRIM_ERR_IMAGE);
  work = WorkOf(10);
  ASSERT_EQ(ImgResize_Pixel32CropBilinear(work, wide, cropped, {4, 3, 40, 15}), PRIM_OK);
  // Right and bottom are exclusive, so the crop is 36 x 12 and the steps stay 1.5 and 0.75.
  EXPECT_TRUE(AreNear(AsCvMat(cropped), CornerAligned(AsCvMat(wide.crop({4, 3, 40, 15}))), 1));
  // Also 36 x 12, but it starts one column left of the image.
  EXPECT_EQ(ImgResize_Pixel32CropBilinear(work, wide, cropped, {-1, 3, 35, 15}), PRIM_ERR_IMAGE);
  EXPECT_EQ(ImgResize_Pixel24Bilinear(work, colour.rows({0, 1}), scaled), PRIM_ERR_IMAGE);
}

TEST(FixedResize, YuyvKeepsItsColoursInEveryLayout) {
  TestImage yuyv(PIXEL_YUYV, kSource.width, kSource.height);
  yuyv.fillRandom(1);
  cv::Mat luma;
  cv::extractChannel(AsCvMat(yuyv.plane(0).as<Pixel2>()), luma, 0);
  const TestImage gray(PIXEL_GRAY, 24, 16), sp422(PIXEL_SP422, 24, 16), i422(PIXEL_I422H, 24, 16),
      i420(PIXEL_I420, 24, 16);
  // The need differs by layout; 4.5 elements for each of 24 columns make 108.
  auto large = WorkOf(6), medium = WorkOf(5), small = WorkOf(4.5);
  ASSERT_EQ(ImgResize_YUYVToGray(large, yuyv, gray.plane(0)), PRIM_OK);
  ASSERT_EQ(ImgResize_YUYVToSP422(medium, &yuyv, &sp422), PRIM_OK);
  ASSERT_EQ(ImgResize_YUYVToPlanar422(small, yuyv, i422), PRIM_OK);
  ASSERT_EQ(ImgResize_YUYVToPlanar420(small, yuyv, i420), PRIM_OK);
  for (const TestImage* image : {&gray, &sp422, &i422, &i420}) {
    EXPECT_TRUE(AreNear(AsCvMat(image->plane(0)), CornerAligned(luma), 1));
    EXPECT_TRUE(image->paddingIntact());
  }
  const Pixel4 group = yuyv.plane(0).as<Pixel4>().at(7, 4);  // holds (15, 4), whence (10, 6) comes
  const Pixel2 uv{group[1], group[3]};
  // Chroma is copied from one source group, not interpolated, so it can be compared exactly.
  // Chroma column 5 serves target pixels 10 and 11.
  EXPECT_EQ(sp422.plane(1).as<Pixel2>().at(5, 6), uv);
  EXPECT_EQ((Pixel2{i422.plane(1).at(5, 6), i422.plane(2).at(5, 6)}), uv);
  // With chroma halved vertically, chroma row 3 stands for target row 6.
  EXPECT_EQ((Pixel2{i420.plane(1).at(5, 3), i420.plane(2).at(5, 3)}), uv);

  const TestImage small444(PIXEL_I444, 9, 6);
  const std::array planes{small444.plane(0), small444.plane(1), small444.plane(2)};
  const Rect outside{0, 0, 9, 5};
  EXPECT_EQ(ImgResize_YUYVDecimate(yuyv, planes, &outside), PRIM_ERR_IMAGE);
  ASSERT_EQ(ImgResize_YUYVDecimate(yuyv, planes, nullptr), PRIM_OK);
  // Decimation from 36 x 12 to 9 x 6 keeps every fourth column and every second row, so target (8,
  // 5) comes from (32, 10), the first pixel of group 16.
  const Pixel4 last = yuyv.plane(0).as<Pixel4>().at(16, 10);
  EXPECT_EQ((Pixel3{planes[0].at(8, 5), planes[1].at(8, 5), planes[2].at(8, 5)}), (Pixel3{last[0], last[1], last[3]}));
}

TEST(FixedResize, TwoPlaneSourcesGiveTheirChromaPairs) {
  const auto block = RandomPlane(kSource.width, kSource.height * 3 / 2, 1);
  // Only the luma rows are handed over, and the resizers find the chroma directly below them. Both
  // blocks must therefore be contiguous and 3 / 2 times as high as the luma.
  const View<uint8_t> luma = block.rows({0, kSource.height});
  const Pixel2 vu = block.as<Pixel2>().at(7, kSource.height + 2);
  auto work = WorkOf(4.5);
  for (const auto resize : {ImgResize_SemiPlanarFixed, ImgResize_SemiPlanarFixed8}) {
    const TestPlane<uint8_t> out(kTarget.width, kTarget.height * 3 / 2);
    ASSERT_EQ(resize(work, luma, out.rows({0, kTarget.height})), PRIM_OK);
    EXPECT_TRUE(AreNear(AsCvMat(out.rows({0, kTarget.height})), CornerAligned(AsCvMat(luma)), 1));
    // Target pair 5 of chroma row 3 maps to 7.5 and 2.25, cut to pair 7 of row 2, which is where
    // `vu` was read.
    EXPECT_EQ(out.as<Pixel2>().at(5, kTarget.height + 3), vu);
  }

  const auto pitch = static_cast<int32_t>(block.pitch);
  const PlaneImage nv21{
      PIXEL_NV21, kSource.width, kSource.height, {block.data, block.row(kSource.height)}, {pitch, pitch}};
  const TestImage yuyv(PIXEL_YUYV, kTarget.width, kTarget.height);
  ASSERT_EQ(ImgResize_SemiPlanarToYUYV(work, nv21, yuyv), PRIM_OK);
  cv::Mat packedLuma;
  cv::extractChannel(AsCvMat(yuyv.plane(0).as<Pixel2>()), packedLuma, 0);
  EXPECT_TRUE(AreNear(packedLuma, CornerAligned(AsCvMat(luma)), 1));
  // Group 5 of a YUYV row fills bytes 20 to 23, with U at 21 and V at 23. Reading V first matches
  // the byte order of NV21.
  EXPECT_EQ((Pixel2{yuyv.plane(0).at(23, 6), yuyv.plane(0).at(21, 6)}), vu);
}

TEST(ResizeEngine, StripesGiveTheBytesOfOneThread) {
  const auto pool = TaskPool_CreateOwned(4);
  ImgResizeEngine* engine = ImgResize_CreateEngine(pool.get());
  // Sized for the target width of 50 and used only by the single-threaded reference calls.
  std::vector<uint16_t> work(ImgResize_ImageWorkSize(50));
  // Neither height is a multiple of the four threads, and the odd 37 leaves the last chroma row
  // with a single luma row.
  for (const int height : {6, 37}) {
    TestImage gray(PIXEL_GRAY, 64, 48), nv21(PIXEL_NV21, 64, 48);
    gray.fillRandom(1);
    nv21.fillRandom(2);
    const TestImage threaded(PIXEL_GRAY, 50, height), direct(PIXEL_GRAY, 50, height);
    ASSERT_EQ(ImgResize_Run(engine, &gray, &threaded, 0), PRIM_OK);
    ImgResize_PlaneBilinear(work, gray.plane(0), direct.plane(0));
    EXPECT_TRUE(AreEqual(threaded, direct));
    for (const uint32_t method : {1u, kResizeNearest}) {
      const TestImage striped(PIXEL_NV21, 50, height), whole(PIXEL_NV21, 50, height);
      ASSERT_EQ(ImgResize_Run(engine, &nv21, &striped, method), PRIM_OK);
      (method == kResizeNearest ? ImgResize_SemiPlanarNearest : ImgResize_SemiPlanarBilinear)(work, &nv21, &whole);
      EXPECT_TRUE(AreEqual(striped, whole));
    }
  }
  const TestImage colour(PIXEL_BGR24, 8, 8);
  // The engine refuses packed colour.
  EXPECT_EQ(ImgResize_Run(engine, &colour, &colour, 0), PRIM_ERR_IMAGE);
  EXPECT_EQ(ImgResize_DestroyEngine(engine), PRIM_OK);
  // The caller's pool must outlive the engine: it still has as many threads as a fresh pool of the
  // same size.
  EXPECT_EQ(TaskPool_GetThreadCount(pool.get()), TaskPool_GetThreadCount(TaskPool_CreateOwned(4).get()));
}

TEST(ResizeEngine, ReportsMissingMemoryAndReleasesItsOwnPool) {
  const TestImage source(PIXEL_GRAY, 40, 40), target(PIXEL_GRAY, 32, 32);
  // Only the result of the run is returned, so a failure while creating the engine has to show up
  // there as well. The engine is destroyed before each return, whatever the result.
  ExpectAllocationFailuresReported([&] {
    ImgResizeEngine* engine = ImgResize_CreateEngine(nullptr);
    const Result result = ImgResize_Run(engine, &source, &target, 0);
    ImgResize_DestroyEngine(engine);
    return result;
  });
}

}  // namespace
}  // namespace zeph::test
