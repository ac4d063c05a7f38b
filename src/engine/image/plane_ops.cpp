#include "engine/image/plane_ops.h"

#include "base/bands.h"
#include "base/border.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

ZEPH_VECTORISED void SwapPairsRow(uint8_t* bytes, int pairs) {
  for (int x = 0; x < pairs; ++x) std::swap(bytes[2 * x], bytes[2 * x + 1]);
}

constexpr int kHsvBits = 12;
constexpr int kHueCircle = 180;

/// numerator / divisor rounded, and 0 for a divisor of 0. No quotient used here lies near enough to a half for single
/// precision to matter, and unlike a table the division vectorises.
int RoundedQuotient(int numerator, int divisor) {
  const float quotient = static_cast<float>(numerator) / static_cast<float>(std::max(divisor, 1));
  return divisor == 0 ? 0 : static_cast<int>(quotient + 0.5f);
}

ZEPH_VECTORISED void HsvRow(const uint8_t* bgr, uint8_t* hsv, int width) {
  constexpr int kHalf = 1 << (kHsvBits - 1);
  for (int x = 0; x < width; ++x) {
    const int blue = bgr[3 * x], green = bgr[3 * x + 1], red = bgr[3 * x + 2];
    const int value = std::max(std::max(blue, green), red);
    const int range = value - std::min(std::min(blue, green), red);
    const int sixths = value == red ? green - blue : value == green ? blue - red + 2 * range : red - green + 4 * range;
    const int hue = (sixths * RoundedQuotient((kHueCircle / 6) << kHsvBits, range) + kHalf) >> kHsvBits;
    hsv[3 * x] = static_cast<uint8_t>(hue < 0 ? hue + kHueCircle : hue);
    hsv[3 * x + 1] = static_cast<uint8_t>((range * RoundedQuotient(255 << kHsvBits, value) + kHalf) >> kHsvBits);
    hsv[3 * x + 2] = static_cast<uint8_t>(value);
  }
}

}  // namespace

void ImageMat_SwapBytePairs(TaskPool* pool, View<Pixel2> pairs) {
  RunBands(pool, pairs.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) SwapPairsRow(pairs.as<uint8_t>().row(y), pairs.width);
  });
}

void ImgPlane_CopyMirrorBorder(ConstView<uint8_t> src, View<uint8_t> dst, int left, int right, int top, int bottom) {
  if (src.empty()) return;
  for (int y = -top; y < src.height + bottom; ++y) {
    const uint8_t* in = src.row(Border_Reflect101(y, src.height));
    uint8_t* out = dst.row(top + y) + left;
    for (int x = -left; x < 0; ++x) out[x] = in[Border_Reflect101(x, src.width)];
    std::memcpy(out, in, src.width);
    for (int x = src.width; x < src.width + right; ++x) out[x] = in[Border_Reflect101(x, src.width)];
  }
}

void ImgPlane_BGRToHSV(TaskPool* pool, ConstView<Pixel3> bgr, View<Pixel3> hsv) {
  RunBands(pool, bgr.height, [&](RowRange rows) {
    for (int y = rows.begin; y < rows.end; ++y) HsvRow(bgr.as<uint8_t>().row(y), hsv.as<uint8_t>().row(y), bgr.width);
  });
}

}  // namespace zeph
