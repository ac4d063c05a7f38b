#include "nn/opencl/environment.h"

#include <mutex>

#include "base/owners.h"
#include "nn/log.h"
#include "nn/opencl/program_table.h"
#include "nn/opencl/super_net.h"

namespace zeph {
namespace {

constexpr std::string_view kBuildOptions =
    "-cl-fast-relaxed-math -cl-mad-enable -cl-denorms-are-zero         -DDATA_TYPE=float -DDATA_TYPE4=float4 "
    "-DDATA_TYPE8=float8 -DREAD_IMAGET=read_imagef -DWRITE_IMAGET=write_imagef";

// Extensions of the target GPU: high performance and high priority for the context, and the device's page size.
constexpr cl_context_properties kContextHints[] = {0x40C2, 0x40C3, 0x40C9, 0x40CA, 0};
constexpr cl_device_info kPageSizeQuery = 0x40A1;

struct KernelSource {
  std::string_view file;
  std::string_view text;
};

constexpr KernelSource kKernelSources[] = {
#include "kernel_sources.inc"
};

constexpr std::string_view SourceOf(std::string_view file) {
  for (const KernelSource& source : kKernelSources) {
    if (source.file == file) return source.text;
  }
  return {};
}

constexpr bool EveryProgramHasItsOwnSlotAndASource() {
  bool taken[kQvrtClProgramRows][kQvrtClProgramColumns] = {};
  for (const QvrtClProgram& program : kQvrtClProgramTable) {
    if (std::exchange(taken[program.row][program.column], true) || SourceOf(program.file).empty()) return false;
  }
  return true;
}
static_assert(EveryProgramHasItsOwnSlotAndASource());

/// Guards the two below, the programs of the environment, and the loading of the driver.
std::mutex environmentMutex;
QvrtClEnv* environment = nullptr;
int shareCount = 0;

QvrtStatus ChooseDevice(QvrtClEnv& env) {
  cl_uint platforms = 0;
  RETURN_IF_FAILED(qvOclCall.clGetPlatformIDs(0, nullptr, &platforms));
  if (platforms > 0) RETURN_IF_FAILED(qvOclCall.clGetPlatformIDs(1, &env.platform, nullptr));
  const cl_int status = qvOclCall.clGetDeviceIDs(env.platform, CL_DEVICE_TYPE_GPU, 1, &env.device, nullptr);
  if (status != CL_DEVICE_NOT_FOUND) return status;
  return qvOclCall.clGetDeviceIDs(env.platform, CL_DEVICE_TYPE_ALL, 1, &env.device, nullptr);
}

void LogBuildFailure(const QvrtClEnv& env, const QvrtClProgram& description, cl_program program) {
  size_t length = 0;
  qvOclCall.clGetProgramBuildInfo(program, env.device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &length);
  Vector<char> messages(length + 1);
  qvOclCall.clGetProgramBuildInfo(program, env.device, CL_PROGRAM_BUILD_LOG, length, messages.data(), nullptr);
  QVRT_LOG("Build %s Err: %s \n", description.name.data(), messages.data());
}

QvrtStatus BuildProgram(const QvrtClEnv& env, const QvrtClProgram& description, QvrtClOwned<cl_program>& built) {
  const char* texts[] = {SourceOf("prelude.cl").data(), SourceOf(description.file).data()};
  cl_int status = 0;
  QvrtClOwned<cl_program> program(qvOclCall.clCreateProgramWithSource(env.context, 2, texts, nullptr, &status));
  RETURN_IF_FAILED(status);

  Vector<char> options(kBuildOptions.size() + description.definitions.size() + 2);
  options[kBuildOptions.copy(options.data(), kBuildOptions.size())] = ' ';
  description.definitions.copy(&options[kBuildOptions.size() + 1], description.definitions.size());
  status = qvOclCall.clBuildProgram(program.get(), 1, &env.device, options.data(), nullptr, nullptr);
  if (status == 0) {
    built = std::move(program);
  } else {
    LogBuildFailure(env, description, program.get());
  }
  return status;
}

void EndEnvironment() {
  qvOclEnvRelease(*environment);
  Delete(std::exchange(environment, nullptr));
}

}  // namespace

QvrtStatus qvOclEnvInit(QvrtClEnv& env) {
  if (qvOclLoadLibrary(env.libraries) != 0) return kOclMissing;
  RETURN_IF_FAILED(ChooseDevice(env));

  cl_int status = 0;
  env.context = qvOclCall.clCreateContext(kContextHints, 1, &env.device, nullptr, nullptr, &status);
  if (status != 0) env.context = qvOclCall.clCreateContext(nullptr, 1, &env.device, nullptr, nullptr, &status);
  RETURN_IF_FAILED(status);

  env.queue = qvOclCall.clCreateCommandQueue(env.context, env.device, CL_QUEUE_PROFILING_ENABLE, &status);
  RETURN_IF_FAILED(status);
  qvOclCall.clGetDeviceInfo(env.device, kPageSizeQuery, sizeof env.iDevicePageSize, &env.iDevicePageSize, nullptr);
  return 0;
}

void qvOclEnvRelease(QvrtClEnv& env) {
  if (env.queue) qvOclCall.clFinish(env.queue);
  for (auto& row : env.astProgram) {
    for (auto& program : row) program.reset();
  }
  if (env.queue) qvOclCall.clReleaseCommandQueue(env.queue);
  if (env.context) qvOclCall.clReleaseContext(env.context);
  if (env.device) qvOclCall.clReleaseDevice(env.device);
  qvOclUnloadLibrary(env.libraries);
  env = {};
}

QvrtStatus QvrtClEnvShare::acquire() {
  const std::lock_guard lock(environmentMutex);
  if (!environment) {
    if (CatchAsResult([] { environment = New<QvrtClEnv>(); }) != POK) return QVRT_CL_ERR_IMAGE;
    if (const QvrtStatus status = qvOclEnvInit(*environment); status != 0) {
      EndEnvironment();
      return status;
    }
  }
  ++shareCount;
  env_ = environment;
  return 0;
}

QvrtClEnvShare::~QvrtClEnvShare() {
  if (!env_) return;
  const std::lock_guard lock(environmentMutex);
  if (--shareCount == 0) EndEnvironment();
}

QvrtStatus QvrtClEnvShare::createKernel(const QvrtClProgram& program, QvrtClKernel& kernel) const {
  const std::lock_guard lock(environmentMutex);
  QvrtClOwned<cl_program>& built = env_->astProgram[program.row][program.column];
  if (!built) RETURN_IF_FAILED(BuildProgram(*env_, program, built));
  cl_int status = 0;
  kernel.reset(qvOclCall.clCreateKernel(built.get(), "qvKernelName", &status));
  return status;
}

}  // namespace zeph
