/*
 * Warps 8-bit images by an affine matrix with bilinear mixing. The given matrix leads from source
 * to destination; it is inverted once per plane, and the loop walks the destination, so no pixel
 * there is left unwritten. Positions outside the source become zero. The 4:2:0 versions warp the
 * luma first, which also checks the sizes, and then the chroma with the same matrix.
 */
#include "base/affine_warp.h"

#include <cmath>

#include "base/numeric.h"
#include "base/plane_image.h"

namespace zeph {
namespace {

constexpr int kBits = 11;
constexpr int kOne = 1 << kBits;

/// From destination to source, in Q11.
std::array<int64_t, 6> Invert(const AffineMatrix& m) {
  const float determinant = std::fmaf(m[0], m[4], -(m[1] * m[3]));
  // A matrix without an inverse gives zero coefficients, so every destination pixel takes the
  // source's top left one.
  const float r = determinant == 0 ? 0 : 1 / determinant;
  const float a = m[4] * r, b = -m[1] * r, d = -m[3] * r, e = m[0] * r;
  // Each coefficient is limited to 32 bits and then widened, so that its products with pixel
  // positions fit 64 bits.
  const auto fixed = [](float value) { return int64_t{SaturateCast<int32_t>(value * kOne)}; };
  return {fixed(a), fixed(b), fixed(-a * m[2] - b * m[5]), fixed(d), fixed(e), fixed(-d * m[2] - e * m[5])};
}

// With 100, 200 and a share of 512 this gives (100 * 1536 + 200 * 512) >> 11 = 125.
int Mix(int first, int second, int share) { return (first * (kOne - share) + second * share) >> kBits; }

/// Warps a plane that has one pixel for every 1 << shift luma pixels each way. `frame` is the source's luma size.
template <size_t Channels>
void WarpPlane(ConstView<uint8_t> srcBytes, View<uint8_t> dstBytes, Size frame, int shift,
               const AffineMatrix& forward) {
  using Pixel = std::array<uint8_t, Channels>;
  const ConstView<Pixel> src = srcBytes.as<Pixel>();
  const View<Pixel> dst = dstBytes.as<Pixel>();
  const auto [a, b, c, d, e, f] = Invert(forward);
  const auto index = [shift](int64_t luma, int length) {
    return std::min(static_cast<int>(luma >> shift), length - 1);
  };

  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) {
      // Chroma positions are scaled up to luma ones, so one matrix serves all planes: chroma
      // column 3 is looked up as luma column 6.
      const int64_t px = a * (x << shift) + b * (y << shift) + c, py = d * (x << shift) + e * (y << shift) + f;
      const int64_t column = px >> kBits, row = py >> kBits;
      Pixel& out = dst.at(x, y) = {};
      // Negative positions leave here, which keeps the remainders `fx` and `fy` below between 0
      // and 2047.
      if (px < 0 || py < 0 || column >= frame.width || row >= frame.height) continue;
      // The neighbour is clamped to the last pixel, so the border repeats. In a chroma plane, luma
      // columns 6 and 7 both read column 3, and 8 reads column 4.
      const int left = index(column, src.width), right = index(column + 1, src.width);
      const Pixel *top = src.row(index(row, src.height)), *bottom = src.row(index(row + 1, src.height));
      const int fx = px % kOne, fy = py % kOne;
      for (size_t i = 0; i < Channels; ++i) {
        out[i] = Mix(Mix(top[left][i], top[right][i], fx), Mix(bottom[left][i], bottom[right][i], fx), fy);
      }
    }
  }
}

bool AreLargeEnough(Size a, Size b) { return std::min({a.width, a.height, b.width, b.height}) >= 5; }

template <typename Pixel>
int32_t WarpPacked(ConstView<Pixel> src, View<Pixel> dst, const AffineMatrix& forward) {
  if (!src.data || !dst.data) return PRIM_ERR_NULL;
  if (!AreLargeEnough(src.size(), dst.size())) return PRIM_ERR_IMAGE;
  WarpPlane<sizeof(Pixel)>(src.template as<uint8_t>(), dst.template as<uint8_t>(), src.size(), 0, forward);
  return PRIM_OK;
}

template <size_t ChromaChannels>
int32_t Warp420(PlaneImage src, PlaneImage dst, const AffineMatrix& forward) {
  constexpr int kPlanes = ChromaChannels == 2 ? 2 : 3;
  // The format is set on copies of the descriptors, so the caller's label has no effect. Chroma
  // pairs move whole, and their order does not matter.
  src.u32Format = dst.u32Format = ChromaChannels == 2 ? PIXEL_NV21 : PIXEL_I420;
  for (int plane = 1; plane < kPlanes; ++plane) {
    // Missing chroma is refused before the luma is written, so the destination is still untouched.
    if (!src.pPlane[plane] || !dst.pPlane[plane]) return PRIM_ERR_NULL;
  }
  RETURN_IF_FAILED(ImgWarp_AffinePlane(PlaneImage_Plane(src, 0), PlaneImage_Plane(dst, 0), forward));
  for (int plane = 1; plane < kPlanes; ++plane) {
    WarpPlane<ChromaChannels>(PlaneImage_Plane(src, plane), PlaneImage_Plane(dst, plane), PlaneImage_Size(src), 1,
                              forward);
  }
  return PRIM_OK;
}

}  // namespace

int32_t ImgWarp_AffinePlane(ConstView<uint8_t> src, View<uint8_t> dst, const AffineMatrix& forward) {
  return WarpPacked(src, dst, forward);
}
int32_t ImgWarp_AffineQuad(ConstView<Pixel4> src, View<Pixel4> dst, const AffineMatrix& forward) {
  return WarpPacked(src, dst, forward);
}
int32_t ImgWarp_AffineNV(const PlaneImage& src, const PlaneImage& dst, const AffineMatrix& forward) {
  return Warp420<2>(src, dst, forward);
}
int32_t ImgWarp_AffineI420(const PlaneImage& src, const PlaneImage& dst, const AffineMatrix& forward) {
  return Warp420<1>(src, dst, forward);
}

}  // namespace zeph
