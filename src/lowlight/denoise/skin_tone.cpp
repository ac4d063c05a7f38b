/*
 * Marks the skin-coloured areas of a packed image in a reduced map. The image is shrunk to BGR row
 * by row and turned into HSV in place; each pixel that passes the colour test then marks itself
 * and its eight neighbours, and a box filter softens the marks. The resizing works in fixed point
 * with 7 bits per direction, from positions that TapAt works out once per column and once per row.
 */
#include "lowlight/denoise/skin_tone.h"

#include "base/numeric.h"
#include "lowlight/common/channels.h"
#include "lowlight/common/images.h"
#include "lowlight/denoise/box_filter.h"
#include "lowlight/denoise/packed_layout.h"

namespace zeph {
namespace {

constexpr int kWeightBits = 7;
constexpr int kMaxMapSide = 640;
constexpr uint8_t kSkinLevel = 3;
constexpr int kMapBlurRadius = 5;

/// An output position lies weight / 128 of the way from source sample `index` to `next`, which is the same one when
/// nothing is blended.
struct Tap {
  int index;
  int next;
  int weight;
};

// Reducing 5 samples to 4, position 1 lies at 1.5 * 1.25 - 0.5 = 1.375, which gives samples 1 and
// 2 with a weight of 48. Positions before the first sample are moved onto it.
Tap TapAt(int position, int srcLength, int dstLength) {
  const double scale = static_cast<float>(srcLength) / static_cast<float>(dstLength);
  const float source = std::max(static_cast<float>((position + 0.5) * scale - 0.5), 0.0f);
  const int index = SaturateCast<int>(source);
  // The last sample has no successor, so it is taken unblended and nothing beyond the end is read.
  if (index >= srcLength - 1) return {srcLength - 1, srcLength - 1, 0};
  const int weight = static_cast<int>((source - static_cast<float>(index)) * (1 << kWeightBits) + 0.5f);
  return {index, weight == 0 ? index : index + 1, weight};
}

// The result is 128 times too large and not yet rounded, so that a second blend loses nothing.
// After two blends the factor is 2^14, and 255 << 14 still fits an int.
int Blend(int from, int to, int weight) { return (to - from) * weight + (from << kWeightBits); }

/// Fills the three rows of `yuv` with the luma, U and V of one output row.
void ResizePackedRow(ConstView<uint8_t> src, LowLightPackedLayout layout, Tap row, std::span<const Tap> columns,
                     View<uint8_t> yuv) {
  const uint8_t *upper = src.row(row.index), *lower = src.row(row.next);
  for (int x = 0; x < yuv.width; ++x) {
    const Tap tap = columns[x];
    const auto luma = [&](const uint8_t* bytes) {
      return Blend(bytes[2 * tap.index + layout.luma], bytes[2 * tap.next + layout.luma], tap.weight);
    };
    const int blended = Blend(luma(upper), luma(lower), row.weight);
    yuv.at(x, 0) = static_cast<uint8_t>((blended + (1 << (2 * kWeightBits - 1))) >> (2 * kWeightBits));

    // Both pixels of an output pair look up the same two columns and so get equal chroma. A source
    // index of 5 belongs to the pair of pixels 4 and 5, whose four bytes start at 5 / 2 * 4 = 8.
    // `x | 1` stays inside the row because the output width is even.
    const int left = columns[x & ~1].index / 2 * 4, right = columns[x | 1].index / 2 * 4;
    const auto chroma = [&](int byte) -> uint8_t {
      return (upper[left + byte] + upper[right + byte] + lower[left + byte] + lower[right + byte] + 2) >> 2;
    };
    yuv.at(x, 1) = chroma(layout.u);
    yuv.at(x, 2) = chroma(layout.v);
  }
}

// All conditions must hold: hue 10 with saturation 100 passes at value 120 but not at 100, since
// saturation must be below value. Hues just under 180 are not accepted.
bool IsSkinColoured(Pixel3 hsv) {
  constexpr int kMaxHue = 24, kMinValue = 89, kMinSaturation = 40, kMaxSaturation = 172;
  const auto [hue, saturation, value] = hsv;
  return hue <= kMaxHue && value >= kMinValue && saturation >= kMinSaturation && saturation <= kMaxSaturation &&
         saturation < value;
}

}  // namespace

Result LowLight_ResizePackedToBGR24(MemMgr* memory, const PlaneImage& src, View<Pixel3> dst) {
  if (!LowLight_IsPackedFormat(src.u32Format)) return PERR_UNSUPPORTED;
  if (!PlaneImage_IsValid(src) || src.i32Width % 2 != 0 || dst.empty() || dst.width % 2 != 0) return PERR_INVALID_ARG;
  Buffer<Tap> columns;
  Plane<uint8_t> yuv;
  RETURN_IF_FAILED(columns.allocate(dst.width, memory));
  // One row each of luma, U and V, filled anew for every output row.
  RETURN_IF_FAILED(yuv.allocate({dst.width, 3}, memory));
  for (int x = 0; x < dst.width; ++x) columns[x] = TapAt(x, src.i32Width, dst.width);
  for (int y = 0; y < dst.height; ++y) {
    ResizePackedRow(PlaneImage_Plane(src, 0), LowLight_PackedLayout(src.u32Format), TapAt(y, src.i32Height, dst.height),
                    columns.span(), yuv);
    LowLight_YuvToBgrRows(yuv.rows({0, 1}), yuv.rows({1, 2}), yuv.rows({2, 3}), dst.rows({y, y + 1}));
  }
  return POK;
}

Result LowLight_BuildSkinToneMap(MemMgr* memory, const PlaneImage& image, SkinToneMap& map) {
  // A longer side of 640 gives scale 1 and 641 gives 2. 1281 still gives 2, so that the map can
  // slightly exceed 640.
  map.scale = std::max(image.i32Width, image.i32Height) / (kMaxMapSide + 1) + 1;
  // The width is made even because the resizing refuses odd ones.
  const Size size{AlignUp(DivideRoundingUp(image.i32Width, map.scale), 2),
                  DivideRoundingUp(image.i32Height, map.scale)};
  Plane<Pixel3> colours;
  // Zeroed because the loop below writes only around skin pixels.
  RETURN_IF_FAILED(map.levels.allocateZeroed(size, memory));
  RETURN_IF_FAILED(colours.allocate(size, memory));
  RETURN_IF_FAILED(LowLight_ResizePackedToBGR24(memory, image, colours));
  LowLight_BGR24ToHSV(colours, colours);
  // The outermost pixels are not tested, as their 3 x 3 area would leave the map, but a neighbour
  // can still mark them. Marks go to a separate plane, so they do not spread from one to the next.
  for (int y = 1; y < size.height - 1; ++y) {
    for (int x = 1; x < size.width - 1; ++x) {
      if (IsSkinColoured(colours.at(x, y))) View_Fill(map.levels.crop({x - 1, y - 1, x + 2, y + 2}), kSkinLevel);
    }
  }
  return LowLight_BoxFilter(memory, map.levels, map.levels,
                            {kMapBlurRadius, kMapBlurRadius, kMapBlurRadius, kMapBlurRadius});
}

}  // namespace zeph
