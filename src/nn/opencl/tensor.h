// Tensors and the device memory behind them.
//
// A feature map is an array of RGBA float images: a slice for each channel, and four neighbouring columns in a texel.
// Vectors and matrices are arrays too, of one channel. An image is shared by tensors whose lives do not overlap and is
// as large as the largest, so whatever lies beyond a tensor's own sizes is arbitrary, the rest of its last texel too.
#pragma once

#include <cstdint>
#include <span>

#include "nn/opencl/handles.h"

namespace zeph {

/// One image of a net's pool.
struct QvrtClImage {
  uint32_t slot = 0;
  bool inUse = false;
  int32_t slices = 0;  ///< even
  int32_t height = 0;  ///< even
  int32_t width = 0;   ///< in floats, a multiple of 4
  QvrtClMem image;
};

struct QvrtClTensor {
  int32_t dims = 3;  ///< 1 for a vector, which lies along the width; 2 for a matrix; 3 for an image
  uint32_t tag = 0;  ///< see nn/model_format.h; after planning its slot is that of the pool image
  int32_t channels = 0;
  int32_t height = 0;
  int32_t width = 0;
  QvrtClImage* image = nullptr;  ///< bound in the first pass

  int32_t texels() const { return (width + 3) / 4; }  ///< in a row
  int32_t pitch() const { return 4 * texels(); }
  int32_t planeSize() const { return pitch() * height; }
  int64_t count() const { return int64_t{channels} * height * width; }

  /// The length of a layer's per-channel arrays, which for a vector have a value per element.
  int32_t parameterCount() const { return dims == 1 ? width : channels; }
};

using QvrtClTensorList = std::span<const QvrtClTensor>;

/// The limits keep every sum and product of sizes inside 32 bits. Devices take far less.
inline bool qvIsTensorWithinLimitsCL(const QvrtClTensor& tensor) {
  const auto isSide = [](int32_t side) { return side >= 1 && side <= 1 << 20; };
  return isSide(tensor.channels) && isSide(tensor.height) && isSide(tensor.width) && tensor.count() < 1 << 30;
}

inline bool qvHasSameSidesCL(const QvrtClTensor& a, const QvrtClTensor& b) {
  return a.channels == b.channels && a.height == b.height && a.width == b.width;
}

inline bool qvIsSameTensorShapeCL(const QvrtClTensor& a, const QvrtClTensor& b) {
  return a.dims == b.dims && qvHasSameSidesCL(a, b);
}

/// A float array on the device. Zeros follow it up to a multiple of 8 floats, so that it can be read in vectors.
struct QvrtClParamBuf {
  int32_t count = 0;
  QvrtClMem buffer;  ///< null for an empty array
};

/// A read-only 2-D RGBA float image with a row for each output. Each layer's record says what a row holds; whatever
/// is no weight is 0.
struct QvrtClWeightImage {
  int32_t rows = 0;
  int32_t rowLength = 0;  ///< in floats
  QvrtClMem image;
};

}  // namespace zeph
