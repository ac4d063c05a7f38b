// The OpenCL driver, which is loaded at run time: the library works on devices that have none.
#pragma once

#define CL_TARGET_OPENCL_VERSION 300
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#include <CL/cl.h>

#include <tuple>
#include <type_traits>

namespace zeph {

/// The result of anything that needs a driver, or an entry point, that is not there.
inline constexpr cl_int kOclMissing = CL_INVALID_VALUE;

// Two extensions, which are declared only for their types.
cl_int clGetDeviceImageInfoQCOM(cl_device_id device, size_t width, size_t height, const cl_image_format* format,
                                cl_uint query, size_t size, void* value, size_t* sizeWritten);
cl_mem clCreateBufferFromImageQCOM(cl_mem image, cl_mem_flags flags, cl_int* error);

// clang-format off
#define ZEPH_OCL_ENTRY_POINTS(X)                                                                                      \
  X(clGetPlatformIDs) X(clGetPlatformInfo) X(clGetDeviceIDs) X(clGetDeviceInfo) X(clReleaseDevice) X(clCreateContext) \
  X(clReleaseContext) X(clCreateCommandQueue) X(clCreateCommandQueueWithProperties) X(clReleaseCommandQueue)          \
  X(clCreateProgramWithSource) X(clCreateProgramWithBinary) X(clCreateProgramWithIL) X(clBuildProgram)                \
  X(clGetProgramInfo) X(clGetProgramBuildInfo) X(clReleaseProgram) X(clCreateKernel) X(clSetKernelArg)                \
  X(clEnqueueNDRangeKernel) X(clGetKernelWorkGroupInfo) X(clReleaseKernel) X(clCreateBuffer) X(clCreateImage)         \
  X(clReleaseMemObject) X(clEnqueueMapBuffer) X(clEnqueueMapImage) X(clEnqueueUnmapMemObject) X(clEnqueueReadBuffer)  \
  X(clEnqueueWriteBuffer) X(clEnqueueReadImage) X(clEnqueueWriteImage) X(clEnqueueCopyImage) X(clWaitForEvents)       \
  X(clGetEventInfo) X(clGetEventProfilingInfo) X(clReleaseEvent) X(clCreateSampler) X(clCreateSamplerWithProperties)  \
  X(clSVMAlloc) X(clSVMFree) X(clFlush) X(clFinish) X(clGetDeviceImageInfoQCOM) X(clCreateBufferFromImageQCOM)
// clang-format on

void qvOclLogMissing(const char* name);

template <typename Function>
struct OclEntryPoint;

/// Calls the driver's function. Without one it logs and gives kOclMissing: as its result or, where the result is an
/// object, through the last argument.
template <typename Return, typename... Arguments>
struct OclEntryPoint<Return (*)(Arguments...)> {
  const char* name;
  Return (*function)(Arguments...) = nullptr;

  Return operator()(Arguments... arguments) const {
    if (function) return function(arguments...);
    qvOclLogMissing(name);
    if constexpr (std::is_pointer_v<Return>) {
      if (cl_int* error = std::get<sizeof...(Arguments) - 1>(std::tuple(arguments...))) *error = kOclMissing;
      return nullptr;
    } else {
      return kOclMissing;
    }
  }
};

namespace ocl_types {
#define ZEPH_OCL_TYPE(name) using name##_type = decltype(&name);
ZEPH_OCL_ENTRY_POINTS(ZEPH_OCL_TYPE)
#undef ZEPH_OCL_TYPE
}  // namespace ocl_types

struct OclEntryPoints {
#define ZEPH_OCL_MEMBER(name) OclEntryPoint<ocl_types::name##_type> name = {#name};
  ZEPH_OCL_ENTRY_POINTS(ZEPH_OCL_MEMBER)
#undef ZEPH_OCL_MEMBER
};

/// Every call to the driver goes through here: `qvOclCall.clFinish(queue)`. Each load overwrites the table.
extern OclEntryPoints qvOclCall;

struct OclLibraries {
  void* support = nullptr;  ///< Android's loader for the libraries of a device's maker, where it was used
  void* driver = nullptr;
};

/// Loads the driver and fills qvOclCall, in which entry points may stay missing. Gives 0 or -1; unload in both cases.
/// The caller keeps loads, unloads and calls apart.
int qvOclLoadLibrary(OclLibraries& libraries);

/// Gives 0, or the result of the unload that failed.
int qvOclUnloadLibrary(const OclLibraries& libraries);

/// The dynamic loader.
struct OclDynamicLoader {
  void* (*open)(const char* name, int flags);
  void* (*find)(void* library, const char* name);
  int (*close)(void* library);
};

/// Replaces the system's loader; null restores it. For tests.
void qvOclSetDynamicLoader(const OclDynamicLoader* loader);

}  // namespace zeph
