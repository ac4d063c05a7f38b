/*
 * Turns packed 8-bit pixels into float planes, resizing them first when the sizes differ. A layout
 * code is looked up in one table, whose entry gives the bytes of a pixel, the number of planes and
 * the byte that feeds each; the pixel size then picks a template instance. The resize blends
 * columns into 16-bit rows, then blends two such rows into each output row. Samples keep their
 * range of 0 to 255, with no scaling or mean applied.
 */
#include "nn/pixel_input.h"

#include <array>
#include <cstdio>
#include <utility>

#include "base/numeric.h"
#include "base/owners.h"
#include "base/vectorised.h"

namespace zeph {
namespace {

// Two to the 11th. An int16_t still has room for the weights above one that extrapolation needs.
constexpr float kWeightOne = 2048;

/// The two source positions that a destination row or column blends.
struct Taps {
  int first;
  int second;
  int16_t firstWeight;
  int16_t secondWeight;
};

// Rounds to the nearest step, halves away from zero, by shifting the value half a step before the
// cast truncates it: 0.3 gives 614.4 and is stored as 614.
int16_t FixedWeight(float weight) {
  const float scaled = weight * kWeightOne;
  return SaturateCast<int16_t>(scaled + (scaled >= 0 ? 0.5f : -0.5f));
}

// Maps the centre of a destination pixel into the source. From 4 pixels to 8, position 3 lands on
// 1.25 and blends pixels 1 and 2 with weights 1536 and 512. Position 0 lands on -0.25, which gives
// pixels 0 and 1 the weights 2560 and -512.
Taps TapsAt(int position, int srcLength, int dstLength) {
  const auto centre = static_cast<float>(static_cast<double>(srcLength) / dstLength * (position + 0.5) - 0.5);
  // Truncated, not floored: before the first pixel's centre the fraction is negative and extrapolates.
  const int first = SaturateCast<int>(centre);
  // At or past the last pixel there is no right neighbour, so both taps name the last one and the
  // second carries all the weight. This also covers a source of length 1.
  if (first >= srcLength - 1) return {srcLength - 1, srcLength - 1, 0, FixedWeight(1)};
  const float fraction = centre - static_cast<float>(first);
  return {first, first + 1, FixedWeight(1 - fraction), FixedWeight(fraction)};
}

/// Leaves seven fractional bits.
template <int kChannels>
void BlendColumns(const uint8_t* __restrict src, std::span<const Taps> columns, int16_t* __restrict dst) {
  for (const Taps& taps : columns) {
    const uint8_t* first = src + ptrdiff_t{taps.first} * kChannels;
    const uint8_t* second = src + ptrdiff_t{taps.second} * kChannels;
    // A sample of 255 with weights that add up to 2048 gives 522240, and the shift makes that
    // 32640, just inside int16_t. Extrapolation can go beyond, hence the saturation.
    for (int k = 0; k < kChannels; ++k) {
      *dst++ = SaturateCast<int16_t>((first[k] * taps.firstWeight + second[k] * taps.secondWeight) >> 4);
    }
  }
}

// The inputs carry 7 fractional bits and the weights 11, so dropping 16 leaves 2, which the last
// step rounds off: 32640 at full weight gives 1020, then 255. Each product is shifted on its own,
// so shifting their sum instead could change results. Extrapolation may leave the range of a byte,
// which the cast clamps.
ZEPH_VECTORISED void BlendRows(const int16_t* __restrict first, const int16_t* __restrict second, const Taps taps,
                               size_t count, uint8_t* __restrict dst) {
  for (size_t i = 0; i < count; ++i) {
    const int sum = ((first[i] * taps.firstWeight) >> 16) + ((second[i] * taps.secondWeight) >> 16);
    dst[i] = SaturateCast<uint8_t>((sum + 2) >> 2);
  }
}

template <int kChannels>
QvrtStatus Resize(const uint8_t* src, Size srcSize, uint8_t* dst, Size dstSize) {
  const size_t srcRowLength = size_t{kChannels} * srcSize.width, dstRowLength = size_t{kChannels} * dstSize.width;
  Buffer<Taps> columns;
  Buffer<int16_t> blended;
  if (columns.allocate(dstSize.width) != POK || blended.allocate(2 * dstRowLength) != POK) {
    return QVRT_ERR_RESIZE_BUFFER;
  }
  for (int x = 0; x < dstSize.width; ++x) columns[x] = TapsAt(x, srcSize.width, dstSize.width);

  // Neighbouring source rows differ in parity, so two slots hold whatever can be used again.
  int rowInSlot[2] = {-1, -1};
  const auto blendedRow = [&](int y) {
    int16_t* slot = blended.data() + y % 2 * dstRowLength;
    // The slot is marked with its new row while the old mark is compared, so a row is blended only
    // if the slot held another. From 4 rows to 8, output rows 3 and 4 both need source rows 1 and
    // 2, and the second time costs no column blending.
    if (std::exchange(rowInSlot[y % 2], y) != y) BlendColumns<kChannels>(src + y * srcRowLength, columns.span(), slot);
    return slot;
  };
  for (int y = 0; y < dstSize.height; ++y) {
    const Taps rows = TapsAt(y, srcSize.height, dstSize.height);
    // The two calls may run in either order: adjacent rows use different slots, and at the bottom
    // edge both ask for the same row.
    BlendRows(blendedRow(rows.first), blendedRow(rows.second), rows, dstRowLength, dst + y * dstRowLength);
  }
  return 0;
}

struct Conversion {
  uint32_t layout;
  int pixelBytes;
  int planes;
  std::array<int, 4> sourceByte;  ///< for each plane; for a luma plane, the bytes of R, G and B
};

// Codes are matched whole, so a combination without an entry, such as QVRT_PIXEL_R_G_B, is
// refused. Grey sources fill three planes by naming byte 0 three times.
constexpr Conversion kConversions[] = {
    {QVRT_PIXEL_RGB, 3, 3, {0, 1, 2}},
    {QVRT_PIXEL_BGR, 3, 3, {0, 1, 2}},
    {QVRT_PIXEL_GRAY, 1, 1, {0}},
    {QVRT_PIXEL_RGBA, 4, 4, {0, 1, 2, 3}},
    {QVRT_PIXEL_BGR | QVRT_PIXEL_TO_RGB, 3, 3, {2, 1, 0}},
    {QVRT_PIXEL_RGB | QVRT_PIXEL_TO_BGR, 3, 3, {2, 1, 0}},
    {QVRT_PIXEL_RGBA | QVRT_PIXEL_TO_RGB, 4, 3, {0, 1, 2}},
    {QVRT_PIXEL_RGBA | QVRT_PIXEL_TO_BGR, 4, 3, {2, 1, 0}},
    {QVRT_PIXEL_GRAY | QVRT_PIXEL_TO_RGB, 1, 3, {0, 0, 0}},
    {QVRT_PIXEL_GRAY | QVRT_PIXEL_TO_BGR, 1, 3, {0, 0, 0}},
    {QVRT_PIXEL_RGB | QVRT_PIXEL_TO_GRAY, 3, 1, {0, 1, 2}},
    {QVRT_PIXEL_BGR | QVRT_PIXEL_TO_GRAY, 3, 1, {2, 1, 0}},
    {QVRT_PIXEL_RGBA | QVRT_PIXEL_TO_GRAY, 4, 1, {0, 1, 2}},
};

const Conversion* FindConversion(uint32_t layout) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.layout == layout) return &conversion;
  }
  return nullptr;
}

template <int kPixelBytes>
ZEPH_VECTORISED void ConvertPixels(const uint8_t* __restrict src, ptrdiff_t count, const Conversion& conversion,
                                   float* __restrict planes, ptrdiff_t planePitch) {
  // The weights add up to 256, so white stays 255. Red 200, green 100 and blue 50 sum to 31850,
  // which gives 124.
  if (conversion.layout & QVRT_PIXEL_TO_GRAY) {
    const uint8_t* red = src + conversion.sourceByte[0];
    const uint8_t* green = src + conversion.sourceByte[1];
    const uint8_t* blue = src + conversion.sourceByte[2];
    for (ptrdiff_t i = 0; i < count; ++i) {
      const ptrdiff_t pixel = i * kPixelBytes;
      planes[i] = static_cast<float>((77 * red[pixel] + 150 * green[pixel] + 29 * blue[pixel]) >> 8);
    }
    return;
  }
  // Each plane is one unbroken run of `count` floats; a larger planePitch leaves the gap behind it
  // untouched.
  for (int plane = 0; plane < conversion.planes; ++plane, planes += planePitch) {
    const uint8_t* samples = src + conversion.sourceByte[plane];
    for (ptrdiff_t i = 0; i < count; ++i) planes[i] = samples[i * kPixelBytes];
  }
}

}  // namespace

QvrtStatus qvResizeBilinearU8(const uint8_t* src, int channels, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                              int dstHeight) {
  // Sizes below 1 must stop here, since TapsAt divides by the destination length and assumes a
  // last source pixel.
  if (!src || !dst || std::min({srcWidth, srcHeight, dstWidth, dstHeight}) < 1) return QVRT_ERR_RESIZE_BUFFER;
  const Size srcSize{srcWidth, srcHeight}, dstSize{dstWidth, dstHeight};
  if (channels == 1) return Resize<1>(src, srcSize, dst, dstSize);
  if (channels == 3) return Resize<3>(src, srcSize, dst, dstSize);
  if (channels == 4) return Resize<4>(src, srcSize, dst, dstSize);
  // A refusal, not a gap: no pixel layout has two bytes a pixel, and the input layer checks the count against its
  // layout before it resizes. The notice on standard output is the one that callers of the net engine know.
  std::printf("input_channel = %d : not implemented!\n", channels);
  return QVRT_ERR_RESIZE_CHANNELS;
}

QvrtStatus qvPixelToPlanar(const uint8_t* src, int width, int height, uint32_t layout, const QvrtFloatPlanes& out) {
  const Conversion* conversion = FindConversion(layout);
  if (!src || out.width != width || out.height != height || !conversion || out.channels != conversion->planes) {
    return QVRT_ERR_INPUT_FORMAT;
  }
  if (!out.data) return QVRT_ERR_INPUT_NO_PLANES;
  // Widened before multiplying, so the product is not computed in int.
  const ptrdiff_t count = ptrdiff_t{width} * height;
  // The table holds pixel sizes of 1, 3 and 4 only, so exactly one of these calls runs.
  if (conversion->pixelBytes == 1) ConvertPixels<1>(src, count, *conversion, out.data, out.planePitch);
  if (conversion->pixelBytes == 3) ConvertPixels<3>(src, count, *conversion, out.data, out.planePitch);
  if (conversion->pixelBytes == 4) ConvertPixels<4>(src, count, *conversion, out.data, out.planePitch);
  return 0;
}

QvrtStatus qvResizePixelsToPlanar(const uint8_t* src, int channels, int width, int height, uint32_t layout,
                                  const QvrtFloatPlanes& out) {
  const Conversion* conversion = FindConversion(layout);
  if (!src || !conversion || channels != conversion->pixelBytes || width < 1 || height < 1) {
    return QVRT_ERR_INPUT_FORMAT;
  }
  // Equal sizes need neither the blend nor a temporary image.
  if (width == out.width && height == out.height) return qvPixelToPlanar(src, width, height, layout, out);

  Buffer<uint8_t> resized;
  if (resized.allocate(static_cast<size_t>(channels) * out.width * out.height) != POK) return QVRT_ERR_RESIZE_BUFFER;
  RETURN_IF_FAILED(qvResizeBilinearU8(src, channels, width, height, resized.data(), out.width, out.height));
  // The conversion comes last, so grey is computed from blended colours. The plane count and the
  // data pointer of `out` are first checked here, after the resize.
  return qvPixelToPlanar(resized.data(), out.width, out.height, layout, out);
}

}  // namespace zeph
