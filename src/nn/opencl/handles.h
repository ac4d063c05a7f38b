// Owners of the driver's objects. They must end before the environment does.
#pragma once

#include <memory>

#include "platform/opencl_driver.h"

namespace zeph {

struct QvrtClReleaser {
  void operator()(cl_mem memory) const { qvOclCall.clReleaseMemObject(memory); }
  void operator()(cl_kernel kernel) const { qvOclCall.clReleaseKernel(kernel); }
  void operator()(cl_program program) const { qvOclCall.clReleaseProgram(program); }
};

template <typename Handle>
using QvrtClOwned = std::unique_ptr<std::remove_pointer_t<Handle>, QvrtClReleaser>;

using QvrtClMem = QvrtClOwned<cl_mem>;
using QvrtClKernel = QvrtClOwned<cl_kernel>;

}  // namespace zeph
