/*
 * Undoes max pooling by writing each pooled value into a zeroed output, at the cell where its
 * window of the reference map peaks. qvUnpooling_c checks the parameters and the input buffers,
 * then qvUnpooling_Common clears the output, checks its shape and walks the pooled cells channel
 * by channel. For each cell, WindowCells clips the window to the reference and LocateMaximum picks
 * the target.
 */
#include "nn/cpu/layers/unpooling.h"

#include <algorithm>

#include "base/geometry.h"
#include "base/numeric.h"
#include "nn/cpu/layers/kernel_support.h"

namespace zeph {
namespace {

// Both ends are clipped to 0..length, and the product is 64-bit so that it cannot overflow. With
// stride 2, pad 1 and size 3, index 0 gives -1..2, clipped to 0..2.
RowRange WindowCells(int index, int stride, int pad, int size, int length) {
  const int64_t start = int64_t{index} * stride - pad;
  return {static_cast<int>(Clamp(start, 0, length)), static_cast<int>(Clamp(start + size, 0, length))};
}

/// The offset of the first largest value of a window; of its corner if it is empty.
int LocateMaximum(const float* plane, int width, RowRange rows, RowRange columns) {
  int best = rows.begin * width + columns.begin;
  for (int y = rows.begin; y < rows.end; ++y) {
    for (int x = columns.begin; x < columns.end; ++x) {
      // Strictly greater, so a tie keeps the earlier cell in row order.
      if (plane[y * width + x] > plane[best]) best = y * width + x;
    }
  }
  return best;
}

QvrtStatus qvUnpooling_Common(const QvrtImg& pooled, const QvrtImg& reference, const QvrtPoolingLayer& pool,
                              const QvrtImg& output) {
  // Zeroed before the shape and type checks, so a call refused by those still leaves a cleared
  // output.
  if (output.pfImgData) std::fill_n(output.pfImgData, ptrdiff_t{output.iImgPitch} * output.iImgChnl, 0.f);
  if (!qvSameShape(output, reference)) {
    return QVRT_REFUSE(QVRT_ERR_UNPOOL_SHAPE, "[ERROR] The size of output is error in unpooling!\n");
  }
  if (!output.pfImgData) {
    return QVRT_REFUSE(QVRT_ERR_POOL_NULL, "[ERROR] The buf of input or output is NULL in Unpooling_Common!\n");
  }
  if (pool.enPoolType != QVRT_POOL_MAX) return QVRT_REFUSE(QVRT_ERR_POOL_PARAM, "[ERROR] Unsupported Pooling Type!\n");

  const int height = reference.iImgHgt, width = reference.iImgWth;
  for (int c = 0; c < pooled.iImgChnl; ++c) {
    for (int y = 0; y < pooled.iImgHgt; ++y) {
      const RowRange rows = WindowCells(y, pool.iStrideHgt, pool.stPoolPad.iPadTop, pool.iKernelHgt, height);
      for (int x = 0; x < pooled.iImgWth; ++x) {
        const RowRange columns = WindowCells(x, pool.iStrideWth, pool.stPoolPad.iPadLeft, pool.iKernelWth, width);
        // A window that starts at or past the far edge has no corner inside the plane, so its
        // value is dropped. One that lies wholly in the leading padding is clipped to 0..0 and
        // still writes to its corner cell.
        if (rows.begin == height || columns.begin == width) continue;
        output.plane(c)[LocateMaximum(reference.plane(c), width, rows, columns)] = pooled.row(c, y)[x];
      }
    }
  }
  return 0;
}

}  // namespace

QvrtStatus qvUnpooling_c(const QvrtImg& pooled, const QvrtImg& reference, const QvrtPoolingLayer& pool,
                         const QvrtImg& output) {
  if (reference.iImgChnl != pooled.iImgChnl ||
      std::min({pool.iKernelWth, pool.iKernelHgt, pool.iStrideWth, pool.iStrideHgt, reference.iImgHgt,
                reference.iImgWth, pooled.iImgHgt, pooled.iImgWth}) < 1) {
    return QVRT_REFUSE(QVRT_ERR_POOL_PARAM, "[ERROR] Pooling parameters in unpooling!\n");
  }
  if (!reference.pfImgData || !pooled.pfImgData) {
    return QVRT_REFUSE(QVRT_ERR_POOL_NULL, "[ERROR] The buf of input is NULL in unpooling!\n");
  }
  // A kernel shorter than its stride would leave gaps between windows.
  if (pool.iKernelWth < pool.iStrideWth || pool.iKernelHgt < pool.iStrideHgt) return QVRT_ERR_POOL_PARAM;
  if (qvHasEmptyExplicitPads(pool)) {
    return QVRT_REFUSE(QVRT_ERR_POOL_PARAM, "[ERROR] The padding parameters of pooling in unpooling!\n");
  }
  const QvrtStatus status = qvUnpooling_Common(pooled, reference, pool, output);
  return status == 0 ? 0 : QVRT_REFUSE(status, "[ERROR] qvUnpooling_Common!\n");
}

}  // namespace zeph
