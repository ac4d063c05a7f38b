#include "base/convert/quarter_chroma.h"

namespace zeph {
namespace {

Pixel2 Mean(Pixel2 a, Pixel2 b, Pixel2 c, Pixel2 d) {
  const auto mean = [&](int i) { return static_cast<uint8_t>((a[i] + b[i] + c[i] + d[i] + 2) >> 2); };
  return {mean(0), mean(1)};
}

/// The doubled row halfway between two rows. It goes from right to left, so `dst` may be one of them.
void EnlargeRow(const Pixel2* upper, const Pixel2* lower, int count, Pixel2* dst) {
  for (int x = count - 1; x >= 0; --x) {
    const int right = std::min(x + 1, count - 1);
    dst[2 * x + 1] = Mean(upper[x], upper[right], lower[x], lower[right]);
    dst[2 * x] = Mean(upper[x], upper[x], lower[x], lower[x]);
  }
}

}  // namespace

void QuarterChroma_Reduce(ConstView<Pixel2> half, View<Pixel2> quarter) {
  for (int y = 0; y < quarter.height; ++y) {
    const Pixel2 *upper = half.row(2 * y), *lower = half.row(2 * y + 1);
    for (int x = 0; x < quarter.width; ++x) {
      quarter.at(x, y) = Mean(upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]);
    }
  }
}

void QuarterChroma_Enlarge(ConstView<Pixel2> quarter, View<Pixel2> half) {
  // From the bottom up, so that no row is overwritten while it is still needed.
  for (int y = quarter.height - 1; y >= 0; --y) {
    EnlargeRow(quarter.row(y), quarter.row(y), quarter.width, half.row(2 * y + 1));
    EnlargeRow(quarter.row(std::max(y - 1, 0)), quarter.row(y), quarter.width, half.row(2 * y));
  }
}

int32_t QuarterChroma_Convert(const PlaneImage& src, const PlaneImage& dst) {
  if (src.i32Width % 4 != 0 || src.i32Height % 4 != 0) return PRIM_ERR_IMAGE;
  View_Copy(PlaneImage_Plane(src, 0), PlaneImage_Plane(dst, 0));
  const View<Pixel2> from = PlaneImage_Plane(src, 1).as<Pixel2>(), to = PlaneImage_Plane(dst, 1).as<Pixel2>();
  const Rect used{0, 0, to.width / 2, to.height / 2};
  if (src.u32Format == PIXEL_NV41) {
    QuarterChroma_Enlarge(from.crop(used), to);
  } else {
    QuarterChroma_Reduce(from, to.crop(used));
    View_Fill(to.crop({used.right, 0, to.width, used.bottom}), {});
    View_Fill(to.rows({used.bottom, to.height}), {});
  }
  return PRIM_OK;
}

}  // namespace zeph
