/*
 * Derives one byte per pixel from other planes: the smaller of two absolute differences, a colour
 * class from a table, or every other byte of a row. The differences and classes share a fill loop
 * that zeroes what lies outside the region, and their variants differ only in the arguments they
 * pass on.
 */
#include "base/measure/plane_analysis.h"

#include <cstdlib>

#include "base/convert/channel_rows.h"
#include "base/plane_image.h"

namespace zeph {
namespace {

template <typename ValueAt>
void FillArea(View<uint8_t> out, const Rect& area, const ValueAt& valueAt) {
  // Clearing is skipped when the loop will write every pixel anyway. Otherwise it happens before
  // any input is read, so `out` must not overlap the inputs.
  if (area != Rect{0, 0, out.width, out.height}) View_Fill(out, 0);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) out.at(x, y) = static_cast<uint8_t>(valueAt(x, y));
  }
}

/// `coordinateMask` is applied to both coordinates of the pixel that is looked up.
int32_t Classify(const PlaneImage* image, const ColorClassTable* table, const ImgRegion* region, int coordinateMask) {
  // The pointers are tested first because the format is read through `image`. The scan of pPlane
  // also covers the plane that receives the classes.
  if (!image || !table || image->u32Format != PIXEL_I422H || std::ranges::count(image->pPlane, nullptr) > 0)
    return PRIM_ERR_NULL;
  const View<uint8_t> luma = PlaneImage_Plane(*image, 0), u = PlaneImage_Plane(*image, 1),
                      v = PlaneImage_Plane(*image, 2);
  // Without chroma, u.width - 1 below would be a column of -1.
  if (u.empty()) return PRIM_OK;
  const View<uint8_t> classes{image->pPlane[3], luma.width, luma.height, image->i32Pitch[3]};
  FillArea(classes, ImgRegion_Clip(region, luma.size()), [&](int x, int y) {
    // The limit serves luma that is wider than its pairs: at x = 4 with two pairs, pair 1 is used
    // again.
    const int row = y & coordinateMask, pair = std::min(x / 2, u.width - 1);
    // Y = 200, U = 100, V = 150 give 6 << 10 | 12 << 5 | 18 = 6546. The three fields do not
    // overlap, so the index is at most 8191.
    return (*table)[luma.at(x & coordinateMask, row) >> 5 << 10 | u.at(pair, row) >> 3 << 5 | v.at(pair, row) >> 3];
  });
  return PRIM_OK;
}

}  // namespace

int32_t ImgDiff_Abs(ConstView<uint8_t> a, ConstView<uint8_t> b, View<uint8_t> out) {
  // With `a` given twice both differences are equal, and their minimum is |b - a|.
  return ImgDiff_MinAbs3Rect(a, a, b, out, nullptr);
}

int32_t ImgDiff_MinAbs3(ConstView<uint8_t> a, ConstView<uint8_t> b, ConstView<uint8_t> c, View<uint8_t> out) {
  // Runs first so that a null plane is reported ahead of an empty size.
  RETURN_IF_FAILED(ImgDiff_MinAbs3Rect(a, b, c, out, nullptr));
  return out.empty() ? PRIM_ERR_IMAGE : PRIM_OK;
}

int32_t ImgDiff_MinAbs3Rect(ConstView<uint8_t> a, ConstView<uint8_t> b, ConstView<uint8_t> c, View<uint8_t> out,
                            const ImgRegion* region) {
  if (!a.data || !b.data || !c.data || !out.data) return PRIM_ERR_NULL;
  FillArea(out, ImgRegion_Clip(region, out.size()), [&](int x, int y) {
    return std::min(std::abs(c.at(x, y) - a.at(x, y)), std::abs(c.at(x, y) - b.at(x, y)));
  });
  return PRIM_OK;
}

int32_t ImgUtil_TakeEvenBytes(ConstView<Pixel2> src, View<uint8_t> dst) {
  if (!src.data || !dst.data) return PRIM_ERR_NULL;
  if (dst.width < 8) return PRIM_ERR_IMAGE;
  for (int y = 0; y < dst.height; ++y) Channels_TakeEven(src.row(y)->data(), dst.row(y), dst.width);
  return PRIM_OK;
}

int32_t ImgColor_ClassLookupRect(const PlaneImage* image, const ColorClassTable* table, const ImgRegion* region) {
  return Classify(image, table, region, ~0);
}

int32_t ImgColor_ClassLookup422(const PlaneImage* image, const ColorClassTable* table) {
  // ~1 clears the lowest bit, so pixel (5, 3) looks up (4, 2), while ~0 above leaves coordinates
  // as they are.
  return Classify(image, table, nullptr, ~1);
}

}  // namespace zeph
