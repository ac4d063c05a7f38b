/*
 * Tests matrix headers and the arithmetic on them. Headers made by HeaderOver or from a rectangle
 * point into existing memory, so results can be checked in the cv::Mat or plane beneath. Several
 * calls pass one matrix as both source and destination, which must not disturb the result.
 */
#include "engine/image/mat_algebra.h"

#include "engine/image/mat_views.h"
#include "support/images.h"

namespace zeph::test {
namespace {

template <typename T>
ImageMat HeaderOver(const View<T>& view, ImageMatType type) {
  ImageMat mat;
  ImageMat_InitWithData(mat, view.data, view.width, view.height, static_cast<int>(view.pitch), type);
  return mat;
}

TEST(MatViews, ARectangleSharesTheBlockAndKeepsTheStatus) {
  ImageMat mat, part;
  ASSERT_EQ(ImageMat_Create(mat, 6, 8, IMT_U8C3), POK);
  part.lStatus = PERR_GENERAL;
  // Takes left, top, width and height. A row is 8 * 3 = 24 bytes, so the start moves by 24 for one
  // row and 6 for two pixels.
  ImageMat_InitRoi(part, mat, 2, 1, 6, 5);
  EXPECT_EQ(part.pData, mat.pData + 24 + 6);
  EXPECT_EQ(*mat.pRefCount, 2);
  // part is source and destination here: it must end with one hold on the block, so the count
  // stays at 2.
  ImageMat_InitRoi(part, part, 1, 1, 2, 3);
  EXPECT_EQ(*mat.pRefCount, 2);

  PlaneImage image{};
  ImageMat_ToBGR24Image(image, part);
  EXPECT_EQ(PlaneImage_Size(image), (Size{2, 3}));
  EXPECT_EQ(image.pPlane[0], mat.pData + 48 + 9);
  EXPECT_EQ(image.i32Pitch[0], 24);

  // 2 + 7 exceeds the width of 8: part drops its hold and becomes empty, but the status set
  // earlier remains.
  ImageMat_InitRoi(part, mat, 2, 1, 7, 5);
  EXPECT_TRUE(part.empty());
  EXPECT_EQ(*mat.pRefCount, 1);
  EXPECT_EQ(part.lStatus, PERR_GENERAL);
}

TEST(MatViews, AHeaderOverForeignMemoryChecksItsStep) {
  uint16_t data[16];
  // Three 16-bit pixels need 6 bytes: 0 means packed, 4 is too short, and 7 is not a whole number
  // of elements.
  for (const auto& [step, expected] : {std::pair{0, 6}, {8, 8}, {4, 0}, {7, 0}}) {
    ImageMat mat;
    ImageMat_InitWithData(mat, data, 3, 2, step, IMT_U16C1);
    EXPECT_EQ(mat.i32Step, expected);
    EXPECT_EQ(mat.empty(), expected == 0);
  }
}

TEST(MatAlgebra, MultipliesAndInvertsInPlace) {
  const cv::Mat a = (cv::Mat_<double>(3, 3) << 2, 1, 5, -1, 3, 7, 0.5, 0.25, 1), square = a * a;
  ImageMat mat = HeaderOver(AsView<double>(a), IMT_F64C1), identity;
  ASSERT_EQ(ImageMat_SetIdentity3x3(identity), POK);
  ASSERT_EQ(ImageMat_Mul3x3(mat, mat, mat), POK);
  ASSERT_EQ(ImageMat_Mul3x3(identity, mat, mat), POK);
  EXPECT_TRUE(AreNear(a, square));
  ASSERT_EQ(ImageMat_Invert3x3(mat, mat), POK);
  EXPECT_TRUE(AreNear(a, square.inv(), 1e-9));

  const cv::Mat singular = (cv::Mat_<double>(3, 3) << 1, 2, 3, 4, 5, 6, 0, 0, 0);
  ASSERT_EQ(ImageMat_Invert3x3(HeaderOver(AsView<double>(singular), IMT_F64C1), mat), POK);
  // With determinant 0 the call still succeeds and yields the adjugate undivided, so the status
  // does not reveal a singular matrix.
  EXPECT_TRUE(AreNear(a, (cv::Mat_<double>(3, 3) << 0, 0, -3, 0, 0, 6, 0, 0, -3)));
  EXPECT_EQ(ImageMat_Mul3x3(ImageMat{}, mat, mat), PERR_INVALID_ARG);
}

TEST(MatAlgebra, ConversionTruncatesTowardZero) {
  float values[] = {200, -4.5f, 508.5f};
  ImageMat mat = HeaderOver(PackedView(values, 3, 1), IMT_F32C1), other;
  ASSERT_EQ(ImageMat_ConvertTo(mat, mat, IMT_S16C1, 0.5, 0.7), POK);
  // 100.7, -1.55 and 254.95 lose their fractions; rounding would give 101, -2 and 255.
  EXPECT_TRUE(AreNear(AsCvMat(mat.view<int16_t>()), (cv::Mat_<int16_t>(1, 3) << 100, -1, 254)));
  EXPECT_EQ(ImageMat_ConvertTo(mat, other, IMT_U8C3), PERR_INVALID_ARG);
}

TEST(MatAlgebra, Transposes) {
  const auto src = RandomPlane<Pixel3>(37, 70, 1);
  const TestPlane<Pixel3> dst(70, 37);
  ImageMat from = HeaderOver(src, IMT_U8C3), to = HeaderOver(dst, IMT_U8C3), square, narrow;
  ASSERT_EQ(ImageMat_Transpose(from, to), POK);
  EXPECT_TRUE(AreNear(AsCvMat(dst), AsCvMat(src).t()));

  // Transposing the square corner of dst in place turns it back into the corner of src.
  ImageMat_InitRoi(square, to, 0, 0, 9, 9);
  ASSERT_EQ(ImageMat_Transpose(square, square), POK);
  EXPECT_TRUE(AreNear(AsCvMat(dst.crop({0, 0, 9, 9})), AsCvMat(src.crop({0, 0, 9, 9}))));

  ASSERT_EQ(ImageMat_Create(narrow, 37, 70, IMT_U8C1), POK);
  EXPECT_EQ(ImageMat_Transpose(from, narrow), PERR_INVALID_ARG);
  EXPECT_EQ(ImageMat_Transpose(from, square), PERR_INVALID_ARG);
  // Lays a header with swapped sides over the source's own memory; such an overlap is refused when
  // the matrix is not square.
  ImageMat_InitWithData(to, from.pData, 70, 37, 0, IMT_U8C3);
  EXPECT_EQ(ImageMat_Transpose(from, to), PERR_INVALID_ARG);
}

}  // namespace
}  // namespace zeph::test
