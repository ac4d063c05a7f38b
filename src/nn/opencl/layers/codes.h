// The executors' own result codes. Nothing is launched for a layer that is refused.
#pragma once

#include "nn/opencl/super_net.h"

namespace zeph {

enum : QvrtStatus {
  QVRT_CL_ERR_PERMUTE = 772,
  QVRT_CL_ERR_FLATTEN_AXES = 804,
  QVRT_CL_ERR_CONV = 0x1100004,            ///< no kernel for the window
  QVRT_CL_ERR_POOLING = 0x1100024,         ///< sides that do not fit, or no kernel for the method
  QVRT_CL_ERR_POOLING_WINDOW = 0x1100025,  ///< no kernel for the window; also for Unpooling
  QVRT_CL_ERR_SIGMOID = 0x1100032,
  QVRT_CL_ERR_RELU_DATA = 0x1100042,
  QVRT_CL_ERR_RELU_SLOPES = 0x1100044,
  QVRT_CL_ERR_OPERAND = 0x1100062,  ///< a missing array or coefficient; Relu or InstanceNorm in place
  QVRT_CL_ERR_BN_COUNT = 0x1100064,
  QVRT_CL_ERR_ELTWISE = 0x1100104,  ///< an unknown operation, or inputs that do not fit it
  QVRT_CL_ERR_BORDER = 0x1100124,
  QVRT_CL_ERR_SOFTMAX = 0x1100164,
  QVRT_CL_ERR_DECONV = 0x1100214,  ///< no kernel for the window and the groups
  QVRT_CL_ERR_RESIZE_LAUNCH = 0x1100262,
  QVRT_CL_ERR_GEOMETRY = 0x1100264,  ///< a ratio, size, order or group count without a kernel
  QVRT_CL_ERR_SCALE_DATA = 0x1100272,
  QVRT_CL_ERR_SCALE_COUNT = 0x1100274,
  QVRT_CL_ERR_CONCAT = 0x1100284,
  QVRT_CL_ERR_SLICE = 0x1100294,  ///< also a fused channel shuffle of something that is no image
  QVRT_CL_ERR_UPSAMPLE_SIDES = 0x1100312,
  QVRT_CL_ERR_UPSAMPLE_STRIDE = 0x1100314,
  QVRT_CL_ERR_FLATTEN = 0x1100324,  ///< a refused width, or a full kernel cache
};

}  // namespace zeph
