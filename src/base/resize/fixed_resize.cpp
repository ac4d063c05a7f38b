/*
 * Resizes packed and two-plane images bilinearly in fixed point, one destination row after
 * another. A shared loop tabulates the columns, interpolates two neighbouring source rows
 * horizontally and hands them to a callback, which blends them vertically and writes the wanted
 * pixel layout, with chroma copied from a single source pair. The loop checks neither planes nor
 * scratch size, so callers validate before entering it. The decimating function at the end stands
 * apart: it picks samples without a filter or scratch.
 */
#include "base/resize/fixed_resize.h"

#include "base/resize/resize_rows.h"
#include "base/resize/row_pair_cache.h"

namespace zeph {
namespace {

using Work = std::span<uint16_t>;

/// One axis, with `fractionBits` of 16 or 8.
class FixedAxis {
 public:
  // The step is truncated, so positions fall slightly short, and more so with 8 bits. From 640 to
  // 480 the steps are 87381 / 65536 and 341 / 256; at column 479 they reach 638.66 and 638.04.
  FixedAxis(int srcSize, int dstSize, int fractionBits)
      : step_((int64_t{srcSize} << fractionBits) / dstSize), last_(srcSize - 1), bits_(fractionBits) {}

  ResizeTap operator()(int index) const {
    const int64_t position = index * step_;
    const auto first = static_cast<int>(position >> bits_);
    // Pairing the last pixel with the one before it, at full weight for the last, keeps both reads
    // inside the source. This needs at least two source pixels, which Check ensures.
    if (first >= last_) return {last_ - 1, last_, 256};
    // The first pixel's share is truncated, so the second's weight, out of 256, is rounded up.
    // Column 1 of 640 to 480 is at 87381: the share is 43691 >> 8 = 170 and the weight 86. A whole
    // position gives weight 0.
    const auto firstShare = static_cast<int>(((int64_t{first + 1} << bits_) - position) >> (bits_ - 8));
    return {first, first + 1, 256 - firstShare};
  }

 private:
  int64_t step_;
  int last_, bits_;
};

/// A destination row before its vertical blend.
struct RowBlend {
  int y;
  int sourceRow;  // the upper one
  const uint16_t* upper;
  const uint16_t* lower;
  // Out of 256; the upper row has the rest.
  int lowerWeight;
  const uint16_t* sourceColumns;  // the left neighbour of each column

  void store(uint8_t* dst, int count) const { ImgResize_BlendRows(upper, lower, dst, count, lowerWeight); }
  // Two pixels share a chroma pair, so the left neighbour's column is halved: if column 6 starts
  // from source column 9, pair 3 takes source pair 4.
  int chromaPair(int pair) const { return sourceColumns[2 * pair] / 2; }
};

/// Interpolates the first `Channels` bytes of each source pixel, and hands each destination row to `emit`. Takes
/// (2 + 2 Channels) * dst.width elements of `work`.
template <int Channels, typename Pixel, typename Emit>
int32_t ForEachRow(Work work, ConstView<Pixel> src, Size dst, const Emit& emit, int fractionBits = 16) {
  // An empty destination is a success, and returning here also avoids dividing by a zero size.
  if (dst.width <= 0 || dst.height <= 0) return PRIM_OK;
  const FixedAxis across(src.width, dst.width, fractionBits), down(src.height, dst.height, fractionBits);
  uint16_t *columns = work.data(), *weights = columns + dst.width;
  for (int x = 0; x < dst.width; ++x) {
    // 16 bits suffice because Check limits the source width to 65536. Weights reach 256, one too
    // many for a byte.
    columns[x] = static_cast<uint16_t>(across(x).first);
    weights[x] = static_cast<uint16_t>(across(x).weight);
  }

  const auto interpolate = [&](int y, uint16_t* out) {
    for (int x = 0; x < dst.width; ++x) {
      const auto* left = reinterpret_cast<const uint8_t*>(src.row(y) + columns[x]);
      // left[sizeof(Pixel) + c] is the same channel of the next pixel. With one channel of a
      // two-byte YUYV pixel this reads luma and skips chroma. The result is at most 256 * 255 =
      // 65280 and fits 16 bits.
      for (int c = 0; c < Channels; ++c) *out++ = (256 - weights[x]) * left[c] + weights[x] * left[sizeof(Pixel) + c];
    }
  };
  // The two cached rows follow the column and weight tables in the work buffer.
  RowPairCache<uint16_t> cache(weights + dst.width, Channels * dst.width);
  for (int y = 0; y < dst.height; ++y) {
    const ResizeTap tap = down(y);
    cache.load(tap.first, tap.second, interpolate);
    // The row pointers lead into the cache, so `emit` has to finish with them before the next
    // load.
    emit(RowBlend{y, tap.first, cache.upper(), cache.lower(), tap.weight, columns});
  }
  return PRIM_OK;
}

/// `halfElements` is the work size in half elements for each destination column.
int32_t Check(Work work, bool hasPlanes, Size src, Size dst, int halfElements, int minSide = 0) {
  if (!work.data() || !hasPlanes) return PRIM_ERR_NULL;
  // Half elements express sizes such as 4.5 w in integers: 9 at width 640 asks for 2880. The
  // comparison is sign-aware, so a negative width is not taken for a huge size; the test of the
  // destination sides then refuses it.
  const bool fits = std::cmp_greater_equal(work.size(), int64_t{dst.width} * halfElements / 2) &&
                    std::min(src.width, src.height) >= std::max(minSide, 2) && src.width <= kResizeMaxSourceWidth &&
                    std::min(dst.width, dst.height) >= minSide;
  return fits ? PRIM_OK : PRIM_ERR_IMAGE;
}

bool HasPlanes(const PlaneImage& image, int count) {
  return std::count(image.pPlane, image.pPlane + count, nullptr) == 0;
}

// The offset is computed in ptrdiff_t, as row times pitch can exceed an int.
uint8_t* RowOf(const PlaneImage& image, int plane, int y) {
  return image.pPlane[plane] + ptrdiff_t{y} * image.i32Pitch[plane];
}

template <typename Pixel>
ConstView<Pixel> FirstPlane(const PlaneImage& image) {
  return {reinterpret_cast<const Pixel*>(image.pPlane[0]), image.i32Width, image.i32Height, image.i32Pitch[0]};
}

void ImgResize_BlendLumaPickChroma(const uint8_t* yuyv, const RowBlend& row, uint8_t* luma, uint8_t* u, uint8_t* v,
                                   int width, int chromaStride = 1) {
  row.store(luma, width);
  // A source pair is the four bytes Y, U, Y, V. Source pair 4 therefore has its U at byte 17 and
  // its V at byte 19. A stride of 2 interleaves the output.
  for (int pair = 0; pair < width / 2; ++pair) {
    u[pair * chromaStride] = yuyv[4 * row.chromaPair(pair) + 1];
    v[pair * chromaStride] = yuyv[4 * row.chromaPair(pair) + 3];
  }
}

/// There is a chroma row for every `rowStep` luma rows.
int32_t YUYVToPlanar(Work work, const PlaneImage& src, const PlaneImage& dst, int rowStep, int minSide) {
  RETURN_IF_FAILED(
      Check(work, HasPlanes(src, 1) && HasPlanes(dst, 3), PlaneImage_Size(src), PlaneImage_Size(dst), 9, minSide));
  return ForEachRow<1>(work, FirstPlane<Pixel2>(src), PlaneImage_Size(dst), [&](const RowBlend& row) {
    const int chromaRow = row.y / rowStep;
    // Rows without chroma of their own get luma alone. With a step of 2 and height 5, row 4 would
    // need chroma row 2, but the plane has just rows 0 and 1.
    if (row.y % rowStep != 0 || chromaRow >= dst.i32Height / rowStep)
      return row.store(RowOf(dst, 0, row.y), dst.i32Width);
    ImgResize_BlendLumaPickChroma(RowOf(src, 0, row.sourceRow), row, RowOf(dst, 0, row.y), RowOf(dst, 1, chromaRow),
                                  RowOf(dst, 2, chromaRow), dst.i32Width);
  });
}

int32_t SemiPlanarFixed(Work work, ConstView<uint8_t> src, View<uint8_t> dst, int fractionBits) {
  RETURN_IF_FAILED(Check(work, src.data && dst.data, src.size(), dst.size(), 9));
  const auto emit = [&](const RowBlend& row) {
    row.store(dst.row(row.y), dst.width);
    // Chroma goes with even rows; the last row of an odd height has none.
    if (row.y % 2 != 0 || row.y + 1 == dst.height) return;
    // The row index runs past the luma height on purpose, since the chroma rows follow in the same
    // buffer at the same pitch. With 480 luma rows, source row 101 takes its chroma from row 530.
    const Pixel2* from = src.as<Pixel2>().row(src.height + row.sourceRow / 2);
    Pixel2* to = dst.as<Pixel2>().row(dst.height + row.y / 2);
    // Pairs are copied whole, so their byte order is kept and NV12 and NV21 both work.
    for (int pair = 0; pair < dst.width / 2; ++pair) to[pair] = from[row.chromaPair(pair)];
  };
  return ForEachRow<1>(work, src, dst.size(), emit, fractionBits);
}

template <typename Pixel>
int32_t ResizePacked(Work work, ConstView<Pixel> src, View<Pixel> dst, int minSide) {
  constexpr int kChannels = sizeof(Pixel);
  // In half elements: 16 for three channels, or 8 w, which is two tables of w and two rows of 3 w;
  // 20 for four.
  RETURN_IF_FAILED(Check(work, src.data && dst.data, src.size(), dst.size(), 4 + 4 * kChannels, minSide));
  return ForEachRow<kChannels>(work, src, dst.size(),
                               [&](const RowBlend& row) { row.store(dst.row(row.y)->data(), kChannels * dst.width); });
}

}  // namespace

int32_t ImgResize_YUYVToSP422(Work work, const PlaneImage* src, const PlaneImage* dst) {
  // The pointers are tested here because the format codes are read through them before Check runs.
  if (!work.data() || !src || !dst) return PRIM_ERR_NULL;
  if (src->u32Format != PIXEL_YUYV || dst->u32Format != PIXEL_SP422) return PRIM_ERR_IMAGE;
  RETURN_IF_FAILED(
      Check(work, HasPlanes(*src, 1) && HasPlanes(*dst, 2), PlaneImage_Size(*src), PlaneImage_Size(*dst), 10));
  return ForEachRow<1>(work, FirstPlane<Pixel2>(*src), PlaneImage_Size(*dst), [&](const RowBlend& row) {
    // 4:2:2 has a chroma row for each luma row. U and V share it, U first, hence the second
    // pointer one byte on and the stride of 2.
    uint8_t* pairs = RowOf(*dst, 1, row.y);
    ImgResize_BlendLumaPickChroma(RowOf(*src, 0, row.sourceRow), row, RowOf(*dst, 0, row.y), pairs, pairs + 1,
                                  dst->i32Width, 2);
  });
}

int32_t ImgResize_YUYVToPlanar422(Work work, const PlaneImage& src, const PlaneImage& dst) {
  return YUYVToPlanar(work, src, dst, 1, 0);
}

int32_t ImgResize_YUYVToPlanar420(Work work, const PlaneImage& src, const PlaneImage& dst) {
  return YUYVToPlanar(work, src, dst, 2, 3);
}

int32_t ImgResize_YUYVToGray(Work work, const PlaneImage& src, View<uint8_t> dst) {
  RETURN_IF_FAILED(Check(work, HasPlanes(src, 1) && dst.data, PlaneImage_Size(src), dst.size(), 12));
  return ForEachRow<1>(work, FirstPlane<Pixel2>(src), dst.size(),
                       [&](const RowBlend& row) { row.store(dst.row(row.y), dst.width); });
}

int32_t ImgResize_SemiPlanarToYUYV(Work work, const PlaneImage& src, const PlaneImage& dst) {
  RETURN_IF_FAILED(Check(work, HasPlanes(src, 2) && HasPlanes(dst, 1), PlaneImage_Size(src), PlaneImage_Size(dst), 9));
  if (src.i32Width % 2 != 0 || src.i32Height % 2 != 0) return PRIM_ERR_IMAGE;
  return ForEachRow<1>(work, FirstPlane<uint8_t>(src), PlaneImage_Size(dst), [&](const RowBlend& row) {
    uint8_t* out = RowOf(dst, 0, row.y);
    // The luma is first written densely into the left half of the output row, then spread to the
    // even bytes, so no extra buffer is needed.
    row.store(out, dst.i32Width);
    for (int x = dst.i32Width - 1; x > 0; --x) out[2 * x] = out[x];  // spread in place, hence from the right
    const uint8_t* vu = RowOf(src, 1, row.sourceRow / 2);
    for (int pair = 0; pair < dst.i32Width / 2; ++pair) {
      // The source pair holds V before U, while YUYV wants U at byte 1 and V at byte 3.
      out[4 * pair + 1] = vu[2 * row.chromaPair(pair) + 1];
      out[4 * pair + 3] = vu[2 * row.chromaPair(pair)];
    }
  });
}

int32_t ImgResize_SemiPlanarFixed(Work work, ConstView<uint8_t> src, View<uint8_t> dst) {
  return SemiPlanarFixed(work, src, dst, 16);
}
int32_t ImgResize_SemiPlanarFixed8(Work work, ConstView<uint8_t> src, View<uint8_t> dst) {
  return SemiPlanarFixed(work, src, dst, 8);
}
int32_t ImgResize_Pixel24Bilinear(Work work, ConstView<Pixel3> src, View<Pixel3> dst) {
  return ResizePacked(work, src, dst, 0);
}
int32_t ImgResize_Pixel32Bilinear(Work work, ConstView<Pixel4> src, View<Pixel4> dst) {
  return ResizePacked(work, src, dst, 3);
}

int32_t ImgResize_Pixel32CropBilinear(Work work, ConstView<Pixel4> src, View<Pixel4> dst, const Rect& crop) {
  // Nulls are tested before the rectangle so that they are reported as PRIM_ERR_NULL even when the
  // crop is bad as well.
  if (!work.data() || !src.data || !dst.data) return PRIM_ERR_NULL;
  if (!Rect_IsInside(crop, src.size())) return PRIM_ERR_IMAGE;
  // The crop is resized as an image of its own: the last pixel is that of the crop, so nothing
  // outside it blends in, and the limits on sides apply to the crop.
  return ImgResize_Pixel32Bilinear(work, src.crop(crop), dst);
}

int32_t ImgResize_YUYVDecimate(const PlaneImage& src, const std::array<View<uint8_t>, 3>& planes, const Rect* region) {
  if (!src.pPlane[0] || !planes[0].data || !planes[1].data || !planes[2].data) return PRIM_ERR_NULL;
  const Size size{src.i32Width / 4, src.i32Height / 2};
  // Right and bottom are inclusive, so the last permitted values are one below the size.
  if (region && !Rect_IsInside(*region, {size.width - 1, size.height - 1})) return PRIM_ERR_IMAGE;
  // The left edge is rounded down to an even column and the inclusive edges become exclusive:
  // columns 3 to 5 are written as 2 to 5. Output goes to the same coordinates in the planes, not
  // to their corner.
  const Rect area = region ? Rect{region->left & ~1, region->top, region->right + 1, region->bottom + 1}
                           : Rect{0, 0, size.width, size.height};
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* yuyv = RowOf(src, 0, 2 * y);
    for (int x = area.left; x < area.right; ++x) {
      // Four pixels of two bytes make a step of 8: column 3 reads Y, U and V from bytes 24, 25 and
      // 27.
      planes[0].at(x, y) = yuyv[8 * x];
      planes[1].at(x, y) = yuyv[8 * x + 1];
      planes[2].at(x, y) = yuyv[8 * x + 3];
    }
  }
  return PRIM_OK;
}

}  // namespace zeph
