// The state of one net that its executors work with.
#pragma once

#include <array>

#include "base/owners.h"
#include "nn/opencl/environment.h"
#include "nn/opencl/tensor.h"

namespace zeph {

struct QvrtClNetCtx {
  QvrtClEnvShare stEnv;  ///< first, so that it outlives the driver's objects below
  int32_t iLayerNum = 0;
  int64_t iForwardCount = 0;  ///< successful passes
  int32_t iFlushCount = 0;    ///< keeps counting from one pass to the next

  Vector<QvrtClImage> pstPoolImg;

  int32_t iKernelCap = 0;              ///< reserved by the planner; all launches of a pass must fit
  int32_t iKernelCursor = 0;           ///< launches so far in this pass
  Vector<QvrtClKernel> ppKernelCache;  ///< entry i is the kernel of launch i, with its arguments set
  QvrtClKernel uncachedKernels[kQvrtClProgramRows][kQvrtClProgramColumns];

  Vector<std::array<uint16_t, 3>> pfLocalSize;  ///< the model's local work sizes, in the order of the launches
  size_t iLocalSizeCursor = 0;
};

}  // namespace zeph
