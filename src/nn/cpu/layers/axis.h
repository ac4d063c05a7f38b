// Axis codes, and the block copy with which Concat joins maps and Slice splits them.
#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "nn/cpu/feature_map.h"

namespace zeph {

enum QvrtAxis : int { QVRT_AXIS_C, QVRT_AXIS_H, QVRT_AXIS_W };

/// Sizes or positions, indexed by QvrtAxis.
using QvrtExtent = std::array<int, 3>;

/// The axis that the code 256 x dims + index names in a map of `dims` dimensions, if any.
inline std::optional<QvrtAxis> qvDecodeAxis(int32_t code, int dims) {
  const int index = code & 255;
  if (dims < 1 || dims > 3 || code >> 8 != dims || index >= dims) return std::nullopt;
  return static_cast<QvrtAxis>(3 - dims + index);
}

/// A matrix counts as one plane and a vector as one row.
inline QvrtExtent qvExtent(const QvrtImg& map, int dims) {
  return {dims >= 3 ? map.iImgChnl : 1, dims >= 2 ? map.iImgHgt : 1, map.iImgWth};
}

inline bool qvSameAcrossAxis(QvrtExtent a, const QvrtExtent& b, QvrtAxis axis) {
  a[axis] = b[axis];
  return a == b;
}

/// Copies a block of `size` that lies within both maps.
inline void qvCopyBlock(const QvrtImg& src, const QvrtExtent& from, const QvrtImg& dst, const QvrtExtent& to,
                        const QvrtExtent& size) {
  const auto [channels, height, width] = size;
  const bool wholeRows = width == src.iImgWth && width == dst.iImgWth;
  const int runs = wholeRows ? 1 : height, runLength = wholeRows ? height * width : width;
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < runs; ++y) {
      std::copy_n(src.row(from[QVRT_AXIS_C] + c, from[QVRT_AXIS_H] + y) + from[QVRT_AXIS_W], runLength,
                  dst.row(to[QVRT_AXIS_C] + c, to[QVRT_AXIS_H] + y) + to[QVRT_AXIS_W]);
    }
  }
}

}  // namespace zeph
