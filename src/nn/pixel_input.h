// How a caller's packed 8-bit pixels become the float planes of a net's input, on either back end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nn/records.h"

namespace zeph {

/// A layout code is a stored pixel, optionally ORed with a conversion.
enum QvrtPixelLayout : uint32_t {
  QVRT_PIXEL_RGB = 1,
  QVRT_PIXEL_BGR = 2,  ///< without a conversion the planes keep the stored order
  QVRT_PIXEL_GRAY = 4,
  QVRT_PIXEL_RGBA = 8,
  QVRT_PIXEL_R_G_B = 16,  ///< already planar
  QVRT_PIXEL_TO_RGB = 0x10000,
  QVRT_PIXEL_TO_BGR = 0x20000,
  QVRT_PIXEL_TO_GRAY = 0x40000,  ///< (77 R + 150 G + 29 B) >> 8, truncated
};

/// The OpenCL back end adds 0x1100000 to these.
enum : QvrtStatus {
  QVRT_ERR_INPUT_NO_PLANES = 578,
  QVRT_ERR_INPUT_FORMAT = 580,   ///< a layout, data type, size or channel count that does not fit; no caller data
  QVRT_ERR_RESIZE_BUFFER = 610,  ///< no source, no destination or no memory
  QVRT_ERR_RESIZE_CHANNELS = 612,
};

/// Planes of dense rows.
struct QvrtFloatPlanes {
  float* data = nullptr;
  int channels = 0;
  int height = 0;
  int width = 0;
  ptrdiff_t planePitch = 0;  ///< in floats
};

/// Bilinear on pixel centres in 11-bit fixed point, for dense images of 1, 3 or 4 interleaved channels. When enlarging,
/// the first rows and columns extrapolate from the first two source pixels.
QvrtStatus qvResizeBilinearU8(const uint8_t* src, int channels, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                              int dstHeight);

/// Converts dense packed pixels. `out` must have their size and as many planes as the layout yields.
QvrtStatus qvPixelToPlanar(const uint8_t* src, int width, int height, uint32_t layout, const QvrtFloatPlanes& out);

/// The whole road: checks `channels` against the layout, resizes if the size is not that of `out`, and converts.
QvrtStatus qvResizePixelsToPlanar(const uint8_t* src, int channels, int width, int height, uint32_t layout,
                                  const QvrtFloatPlanes& out);

}  // namespace zeph
