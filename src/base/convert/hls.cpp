/*
 * Turns BGR, I420 and 16-bit 565 pixels into hue, lightness and saturation bytes with integer
 * arithmetic. Each image function gives Convert a small function that yields one pixel, and
 * Convert checks the views and walks them. All paths end in ImgCvt_BGRToHLSPixel, which replaces
 * its two divisions by lookups in a table of reciprocals.
 */
#include "base/convert/hls.h"

#include "base/numeric.h"

namespace zeph {
namespace {

// Entry i is 65536 / i rounded down, so entry 3 is 21845. Entries 0 and 1 are capped because 65536
// does not fit 16 bits.
constexpr auto HlsRecipTable = [] {
  std::array<uint16_t, 256> table{65535, 65535};
  for (int i = 2; i < 256; ++i) table[i] = 65536 / i;
  return table;
}();

constexpr int kRedHue = 0, kGreenHue = 85, kBlueHue = 170;
constexpr int kHuesPerSixth = 42;

template <typename T, typename HlsAt>
int32_t Convert(ConstView<T> src, View<Pixel3> dst, const HlsAt& hlsAt) {
  if (!src.data || !dst.data) return PRIM_ERR_NULL;
  if (!SameSize(src, dst) || std::min(src.width, src.height) < 3) return PRIM_ERR_IMAGE;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) dst.at(x, y) = hlsAt(src.at(x, y), x, y);
  }
  return PRIM_OK;
}

int32_t Convert565(ConstView<uint16_t> src, View<Pixel3> dst, bool redOnTop) {
  return Convert(src, dst, [redOnTop](uint16_t word, int, int) {
    const uint8_t top = word >> 11 << 3, green = (word >> 5 & 63) << 2, bottom = (word & 31) << 3;
    return redOnTop ? ImgCvt_BGRToHLSPixel(bottom, green, top) : ImgCvt_BGRToHLSPixel(top, green, bottom);
  });
}

}  // namespace

Pixel3 ImgCvt_BGRToHLSPixel(uint8_t blue, uint8_t green, uint8_t red) {
  const int high = std::max({blue, green, red}), low = std::min({blue, green, red});
  const auto lightness = static_cast<uint8_t>((high + low + 1) >> 1);
  // Greys leave here, so `range` and `room` below are at least 1.
  if (high == low) return {kBlueHue, 0, lightness};

  // The widest range possible at this lightness, from 1 to 255, which keeps the table index valid.
  const int range = high - low, room = lightness < 128 ? high + low : 510 - high - low;
  const int saturation = (range * 255 + room / 2) * HlsRecipTable[room] >> 16;
  // Green wins ties, then red: yellow (red and green 255, blue 0) starts from 85 with a lean of
  // 255 and ends at hue 43.
  const auto [base, lean] = green == high ? std::pair(kGreenHue, red - blue)
                            : red == high ? std::pair(kRedHue, blue - green)
                                          : std::pair(kBlueHue, green - red);
  const int hue = base - ((range / 2 + kHuesPerSixth * lean) * HlsRecipTable[range] >> 16);
  return {SaturateCast<uint8_t>(hue), SaturateCast<uint8_t>(saturation), lightness};
}

void ImgCvt_BGR24ToHLS8(const Pixel3* src, Pixel3* dst) {
  for (int i = 0; i < 8; ++i) dst[i] = ImgCvt_BGRToHLSPixel(src[i][0], src[i][1], src[i][2]);
}

void ImgCvt_BGRVecToHLS8(Pixel3* dst, const uint8_t* blue, const uint8_t* green, const uint8_t* red) {
  for (int i = 0; i < 8; ++i) dst[i] = ImgCvt_BGRToHLSPixel(blue[i], green[i], red[i]);
}

int32_t ImgCvt_BGR24ToHLS(ConstView<Pixel3> src, View<Pixel3> dst) {
  return Convert(src, dst, [](const Pixel3& bgr, int, int) { return ImgCvt_BGRToHLSPixel(bgr[0], bgr[1], bgr[2]); });
}

int32_t ImgCvt_I420ToHLS(ConstView<uint8_t> luma, ConstView<uint8_t> u, ConstView<uint8_t> v, View<Pixel3> dst) {
  if (!u.data || !v.data) return PRIM_ERR_NULL;
  // Chroma may be rounded down: with 5 luma columns and 2 chroma columns, column 4 asks for 2 and
  // is held at 1.
  if (!SameSize(u, v) || u.width < luma.width / 2 || u.height < luma.height / 2) return PRIM_ERR_IMAGE;
  return Convert(luma, dst, [&](int value, int x, int y) {
    const int column = std::min(x / 2, u.width - 1), row = std::min(y / 2, u.height - 1);
    const int cb = u.at(column, row) - 128, cr = v.at(column, row) - 128;
    // The factors have 14 fraction bits, and 8192 is the half that rounds. Bright colours can
    // leave the byte range, hence the saturation.
    const auto channel = [value](int chromaQ14) { return SaturateCast<uint8_t>(value + ((chromaQ14 + 8192) >> 14)); };
    return ImgCvt_BGRToHLSPixel(channel(29049 * cb), channel(-5636 * cb - 11698 * cr), channel(22987 * cr));
  });
}

int32_t ImgCvt_RGB565ToHLS(ConstView<uint16_t> src, View<Pixel3> dst) { return Convert565(src, dst, true); }
int32_t ImgCvt_BGR565ToHLS(ConstView<uint16_t> src, View<Pixel3> dst) { return Convert565(src, dst, false); }

}  // namespace zeph
