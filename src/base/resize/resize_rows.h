// The sampling rule and the row routines that the truncating resizers share.
//
// A destination pixel centre maps to the source at half-pixel centres in single precision. Its two neighbours on each
// axis are blended with weights out of 256, first across into 16-bit rows and then down.
#pragma once

#include <cstdint>

#include "base/view.h"

namespace zeph {

/// Column indices have 16 bits.
inline constexpr int kResizeMaxSourceWidth = 65536;

/// The two source neighbours of a destination position, and the share of the second one out of 256.
struct ResizeTap {
  int first = 0;
  int second = 0;
  int weight = 0;
};

/// Whether position * scale + offset is rounded once or twice. It moves some weights by one.
enum class ResizeRounding { kFused, kSeparate };

/// Both sizes are positive.
ResizeTap ImgResize_MapPosition(int position, int srcSize, int dstSize,
                                ResizeRounding rounding = ResizeRounding::kSeparate);

/// The taps of all destination columns, in arrays that somebody else owns.
struct ResizeColumns {
  const uint16_t* weight = nullptr;
  const uint16_t* first = nullptr;
  const uint16_t* second = nullptr;
  int count = 0;
};

/// Fills 3 * dstWidth elements of `storage`.
ResizeColumns ImgResize_MapColumns(uint16_t* storage, int srcWidth, int dstWidth, ResizeRounding rounding);

/// row[i] = (256 - weight[i]) * src[first[i]] + weight[i] * src[second[i]].
void ImgResize_InterpRow(const uint8_t* src, uint16_t* row, const ResizeColumns& columns);

/// dst[i] = ((256 - weight) * upper[i] + weight * lower[i]) >> 16, for a weight of 0..256.
void ImgResize_BlendRows(const uint16_t* upper, const uint16_t* lower, uint8_t* dst, int count, int weight);

/// Their nearest-neighbour counterparts: a weight from 128 up picks the second neighbour.
void ImgResize_SampleRow(const uint8_t* src, uint8_t* row, const ResizeColumns& columns);
void ImgResize_SelectRow(const uint8_t* upper, const uint8_t* lower, uint8_t* dst, int count, int weight);

/// Writes `rows` of `dst`. `rowBuffers` has 2 * dst.width elements.
void ImgResize_BilinearRows(ConstView<uint8_t> src, View<uint8_t> dst, const ResizeColumns& columns,
                            uint16_t* rowBuffers, RowRange rows);
void ImgResize_NearestRows(ConstView<uint8_t> src, View<uint8_t> dst, const ResizeColumns& columns, RowRange rows);

}  // namespace zeph
