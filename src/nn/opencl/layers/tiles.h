// Launching a kernel over a tensor. Each work item covers a tile, whose size stands only in the program's definitions:
// TEXELS x ROWS x CHANNELS, each 1 unless defined (see kernels/prelude.cl).
#pragma once

#include <optional>

#include "nn/opencl/launch.h"
#include "nn/opencl/layer_records.h"

namespace zeph {

/// A program with its default local size.
struct QvrtClLauncher {
  QvrtClSlot slot;
  QvrtClWorkSize local = {8, 8, 8};
};

/// The global size that covers `extent` with the program's tiles.
QvrtClWorkSize qvCountTilesCL(const QvrtClProgram& program, const QvrtClTensor& extent);

/// The kernel receives `arguments`, then the sides of `extent`.
template <typename... Arguments>
QvrtStatus qvLaunchTilesCL(QvrtClNetCtx& ctx, const QvrtClLauncher& launcher, const QvrtClTensor& extent,
                           const Arguments&... arguments) {
  return qvLaunchCL(ctx, launcher.slot, qvCountTilesCL(launcher.slot.program(), extent), launcher.local,
                    {arguments..., qvSidesCL(extent)});
}

/// The size of a work group that shares a sum of `values` terms: a power of two, with four terms or more for each item.
int32_t qvReductionGroupCL(int64_t values, int32_t largest);

/// A row of a table of kernels.
struct QvrtClWindowKernel {
  QvrtClWindow window;
  QvrtClLauncher launcher;
};

/// Null if the table has no row for the window.
const QvrtClLauncher* qvFindKernelCL(std::span<const QvrtClWindowKernel> table, const QvrtClWindow& window);

/// An axis code, taken apart.
struct QvrtClAxis {
  int kernel;  ///< 0 a vector; 1, 2 the rows, columns of a matrix; 3, 4, 5 the channels, rows, columns of an image
  int32_t QvrtClTensor::*side;

  /// The position (column, row, channel) that lies `distance` along the axis.
  std::array<int32_t, 4> offset(int32_t distance) const {
    QvrtClTensor corner;
    corner.*side = distance;
    return qvSidesCL(corner);
  }
};

/// Nothing for a code that is no axis of a tensor with `dims`.
std::optional<QvrtClAxis> qvDecodeAxisCL(int32_t code, int32_t dims);

inline bool qvHasDistinctImagesCL(const QvrtClTensor& in, const QvrtClTensor& out) {
  return in.image && out.image && in.image != out.image;
}

}  // namespace zeph
