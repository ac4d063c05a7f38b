/*
 * Multiplies, inverts and fills 3 x 3 matrices of doubles, converts matrices between element types
 * and transposes them. The 3 x 3 operations check their inputs, load them into local arrays,
 * compute there and store last, which is what lets an output be one of the inputs. Conversion
 * picks its loop by two nested dispatches on the source and target depth. Transposition works on
 * raw bytes, so it depends on the pixel size and not on the element type.
 */
#include "engine/image/mat_algebra.h"

#include <cfloat>
#include <cmath>

#include "base/numeric.h"

namespace zeph {
namespace {

using Elements3x3 = std::array<double, 9>;

bool Is3x3(const ImageMat& mat) {
  return mat.pData && mat.size() == Size{3, 3} && ImageMatType_Equal(mat.u32Type, IMT_F64C1);
}

// Returns a copy in row order, element (row, column) at index 3 * row + column, which no longer
// depends on the matrix's pixels.
Elements3x3 Load3x3(const ImageMat& mat) {
  Elements3x3 elements;
  View_Copy(mat.view<double>(), PackedView(elements.data(), 3, 3));
  return elements;
}

// Creating the output may replace its pixels, so callers must have loaded their inputs before
// this.
Result Store3x3(const Elements3x3& elements, ImageMat& mat) {
  RETURN_IF_FAILED(ImageMat_Create(mat, 3, 3, IMT_F64C1));
  View_Copy(PackedView(elements.data(), 3, 3), mat.view<double>());
  return POK;
}

/// Calls action(T{}) with the element type of an arithmetic depth.
template <typename Action>
void WithElementType(ImageMatType type, const Action& action) {
  // The value passed to the action is only a carrier for its type. An opaque depth returns without
  // calling the action, so callers must reject it themselves if that matters.
  switch (ImageMatType_Depth(type)) {
    case IMD_U8:
      return action(uint8_t{});
    case IMD_S8:
      return action(int8_t{});
    case IMD_U16:
      return action(uint16_t{});
    case IMD_S16:
      return action(int16_t{});
    case IMD_S32:
      return action(int32_t{});
    case IMD_F32:
      return action(float{});
    case IMD_F64:
      return action(double{});
    case IMD_OPAQUE16:
      return;
  }
}

template <typename From, typename To>
void ConvertElements(ConstView<From> src, View<To> dst, double alpha, double beta) {
  for (int y = 0; y < src.height; ++y) {
    std::transform(src.row(y), src.row(y) + src.width, dst.row(y), [=](From element) {
      const double value = element * alpha + beta;
      // Going through int32_t bounds the value first, then the narrowing cast keeps its low bits.
      // For uint8_t, 300.7 becomes 300 and then 44, not 255.
      if constexpr (std::is_integral_v<To>) return static_cast<To>(SaturateCast<int32_t>(value));
      return static_cast<To>(value);
    });
  }
}

/// `Bytes` is int, or an integral constant, which turns each copy into a single move.
template <typename Bytes>
void TransposePixels(ConstView<uint8_t> src, View<uint8_t> dst, int cols, Bytes pixelSize) {
  constexpr int kStripRows = 32;  // few enough to stay in the cache while their columns are read
  // Each strip fills 32 neighbouring pixels of one destination row before moving to the next
  // source column. The last strip may be shorter.
  for (int top = 0; top < src.height; top += kStripRows) {
    const int bottom = std::min(top + kStripRows, src.height);
    for (int x = 0; x < cols; ++x) {
      for (int y = top; y < bottom; ++y) std::memcpy(dst.row(x) + y * pixelSize, src.row(y) + x * pixelSize, pixelSize);
    }
  }
}

void TransposeCopy(const ImageMat& src, ImageMat& dst) {
  // The column count is passed separately because the views are of bytes while the loops count
  // pixels.
  const auto run = [&](auto pixelSize) { TransposePixels(src.view(), dst.view(), src.i32Cols, pixelSize); };
  switch (src.pixelSize()) {
    case 1:
      return run(std::integral_constant<int, 1>{});
    case 2:
      return run(std::integral_constant<int, 2>{});
    case 4:
      return run(std::integral_constant<int, 4>{});
    default:
      return run(src.pixelSize());
  }
}

void TransposeInPlace(ImageMat& square) {
  const View<uint8_t> bytes = square.view();
  const int size = square.pixelSize();
  for (int y = 0; y < square.i32Rows; ++y) {
    // Starting right of the diagonal swaps each pair once; a full sweep would swap every pair
    // back.
    for (int x = y + 1; x < square.i32Cols; ++x) {
      uint8_t* pixel = bytes.row(y) + x * size;
      std::swap_ranges(pixel, pixel + size, bytes.row(x) + y * size);
    }
  }
}

}  // namespace

Result ImageMat_Mul3x3(const ImageMat& a, const ImageMat& b, ImageMat& c) {
  if (!Is3x3(a) || !Is3x3(b)) return PERR_INVALID_ARG;
  const Elements3x3 left = Load3x3(a), right = Load3x3(b);
  Elements3x3 product;
  // Here i is the offset of a row (0, 3, 6) and j a column. Element 5, with i = 3 and j = 2, is
  // left[3] * right[2] + left[4] * right[5] + left[5] * right[8].
  for (int i = 0; i < 9; i += 3) {
    for (int j = 0; j < 3; ++j)
      product[i + j] = left[i] * right[j] + left[i + 1] * right[3 + j] + left[i + 2] * right[6 + j];
  }
  return Store3x3(product, c);
}

Result ImageMat_Invert3x3(const ImageMat& a, ImageMat& inverse) {
  if (!Is3x3(a)) return PERR_INVALID_ARG;
  const auto [m0, m1, m2, m3, m4, m5, m6, m7, m8] = Load3x3(a);
  const double determinant = m0 * m4 * m8 - m0 * m5 * m7 - m1 * m3 * m8 + m1 * m5 * m6 + m2 * m3 * m7 - m2 * m4 * m6;
  // The adjugate over the determinant is the inverse; a determinant within DBL_EPSILON of zero is
  // not divided by. For diag(2, 4, 1) the determinant is 8 and the adjugate diag(4, 2, 8), which
  // scales to diag(0.5, 0.25, 1).
  const double scale = std::abs(determinant) > DBL_EPSILON ? 1 / determinant : 1;
  Elements3x3 adjugate{m4 * m8 - m5 * m7, m2 * m7 - m1 * m8, m1 * m5 - m2 * m4,  //
                       m5 * m6 - m3 * m8, m0 * m8 - m2 * m6, m2 * m3 - m0 * m5,  //
                       m3 * m7 - m4 * m6, m1 * m6 - m0 * m7, m0 * m4 - m1 * m3};
  for (double& element : adjugate) element *= scale;
  return Store3x3(adjugate, inverse);
}

Result ImageMat_SetIdentity3x3(ImageMat& mat) { return Store3x3({1, 0, 0, 0, 1, 0, 0, 0, 1}, mat); }

Result ImageMat_ConvertTo(const ImageMat& src, ImageMat& dst, ImageMatType type, double alpha, double beta) {
  if (src.empty()) return POK;
  const ImageMat source = src;  // keeps the pixels when `dst` is `src` and gets new ones
  RETURN_IF_FAILED(ImageMat_CreateFromSize(dst, source.size(), type));
  // Checked before the dispatch, which would skip an opaque depth silently and still report
  // success.
  const bool opaque = ImageMatType_Depth(source.u32Type) == IMD_OPAQUE16 || ImageMatType_Depth(type) == IMD_OPAQUE16;
  if (opaque || source.channels() != dst.channels()) return PERR_INVALID_ARG;
  WithElementType(source.u32Type, [&](auto from) {
    using From = decltype(from);
    WithElementType(type,
                    [&](auto to) { ConvertElements(source.view<From>(), dst.view<decltype(to)>(), alpha, beta); });
  });
  return POK;
}

Result ImageMat_Transpose(const ImageMat& src, ImageMat& dst) {
  if (src.empty()) {
    ImageMat_Release(dst);
    return POK;
  }
  // A source of 2 rows and 5 columns needs a destination of 5 rows and 2 columns. A vector that
  // misses this is copied in its own orientation if the column counts agree.
  if (dst.size() != Size{src.i32Rows, src.i32Cols}) {
    const bool isVector = src.i32Rows == 1 || src.i32Cols == 1;
    return isVector && dst.i32Cols == src.i32Cols ? ImageMat_CopyTo(src, dst) : Result{PERR_INVALID_ARG};
  }
  if (!dst.pData || dst.pixelSize() != src.pixelSize()) return PERR_INVALID_ARG;
  if (dst.pData != src.pData) {
    TransposeCopy(src, dst);
    return POK;
  }
  // Both headers start at the same pixel here, so swapping across the diagonal works only if the
  // matrix is square and both use the same step.
  if (src.i32Rows != src.i32Cols || src.i32Step != dst.i32Step) return PERR_INVALID_ARG;
  TransposeInPlace(dst);
  return POK;
}

}  // namespace zeph
