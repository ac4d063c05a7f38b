/*
 * Converts between packed, semi-planar and full-chroma pixel layouts in row bands. The
 * format-to-format calls only choose a pair of formats and a chroma extent, and Convert hands them
 * to the kernel found for that pair. The full-chroma calls take a path of their own: the rows are
 * shared out among bands, and each row is decoded in short runs through scratch channels on the
 * stack.
 */
#include "engine/image/color_convert.h"

#include "base/bands.h"
#include "base/convert/conversion.h"
#include "base/convert/pixel_packing.h"

namespace zeph {
namespace {

// The lookup's result is dereferenced at once, so a new caller may only name a pair of formats for
// which a kernel exists.
Result Convert(TaskPool* pool, PixelFormat from, PixelFormat to, const PlaneImage& src, const PlaneImage& dst,
               ChromaExtent extent = ChromaExtent::kRoundedDown) {
  return ImgCvt_Perform(pool, kDefaultBands, {*ImgCvt_FindKernel(from, to), src, dst, 255, extent});
}

/// `uByte` is the place of U in a chroma pair.
void DecodeFullChromaRow(const uint8_t* luma, const Pixel2* chroma, int uByte, Pixel3* dst, int width) {
  ChannelScratch pairs, colors;
  auto& [blue, green, red, unused] = colors.rows;
  for (int x = 0; x < width; x += kMaxRunPixels) {
    const int count = std::min(kMaxRunPixels, width - x);
    Channels_Split<2>(reinterpret_cast<const uint8_t*>(chroma + x), {pairs.rows[0], pairs.rows[1]}, count);
    // Channel 0 holds the first byte of each pair, so a uByte of 1 reads U from channel 1 and V
    // from channel 0.
    ColorFormula_Decode(ColorFormula::kDecodeQ14, {luma + x, pairs.rows[uByte], pairs.rows[1 - uByte]},
                        {red, green, blue}, count);
    // The formula fills red, green, blue, but the destination stores blue first, so the order
    // turns here.
    Channels_Merge<3>({blue, green, red}, reinterpret_cast<uint8_t*>(dst + x), count);
  }
}

void DecodeFullChroma(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma, int uByte, View<Pixel3> dst) {
  if (luma.empty() || chroma.empty() || dst.empty()) return;
  const int width = std::min({luma.width, chroma.width, dst.width});
  RunBands(pool, std::min({luma.height, chroma.height, dst.height}), [&](RowRange band) {
    for (int y = band.begin; y < band.end; ++y)
      DecodeFullChromaRow(luma.row(y), chroma.row(y), uByte, dst.row(y), width);
  });
}

}  // namespace

Result PlaneImage_BGR24ToYUYV(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst) {
  return Convert(pool, PIXEL_BGR24, PIXEL_YUYV, src, dst);
}

Result PlaneImage_BGR24ToNV21(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst) {
  return Convert(pool, PIXEL_BGR24, PIXEL_NV21, src, dst);
}

Result PlaneImage_RGB24ToNV21(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst) {
  return Convert(pool, PIXEL_RGB24, PIXEL_NV21, src, dst);
}

Result PlaneImage_NV21ToBGR24(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst) {
  return Convert(pool, PIXEL_NV21, PIXEL_BGR24, src, dst);
}

Result PlaneImage_NV21ToRGB24(TaskPool* pool, const PlaneImage& src, const PlaneImage& dst) {
  return Convert(pool, PIXEL_NV21, PIXEL_RGB24, src, dst);
}

// An OwnedImage destination selects this overload, which rounds the chroma size up: 5 columns get
// 3 chroma pairs, where the PlaneImage overload writes 2.
Result PlaneImage_BGR24ToNV21(TaskPool* pool, const PlaneImage& src, const OwnedImage& dst) {
  return Convert(pool, PIXEL_BGR24, PIXEL_NV21, src, dst, ChromaExtent::kRoundedUp);
}

Result PlaneImage_RGB24ToNV21(TaskPool* pool, const PlaneImage& src, const OwnedImage& dst) {
  return Convert(pool, PIXEL_RGB24, PIXEL_NV21, src, dst, ChromaExtent::kRoundedUp);
}

void ImgPlane_YVUFullToBGR24(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma, View<Pixel3> dst) {
  DecodeFullChroma(pool, luma, chroma, 1, dst);
}

void ImgPlane_YUVFullToBGR24(TaskPool* pool, ConstView<uint8_t> luma, ConstView<Pixel2> chroma, View<Pixel3> dst) {
  DecodeFullChroma(pool, luma, chroma, 0, dst);
}

}  // namespace zeph
