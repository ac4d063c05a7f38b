// What all OpenCL nets of a process share: the driver, one device with its context and queue, and the built programs.
#pragma once

#include "nn/opencl/handles.h"
#include "nn/opencl/program.h"
#include "nn/records.h"

namespace zeph {

struct QvrtClEnv {
  OclLibraries libraries;
  cl_platform_id platform = nullptr;
  cl_device_id device = nullptr;  ///< the first GPU of the first platform, or else its first device
  cl_context context = nullptr;
  cl_command_queue queue = nullptr;  ///< in order
  int32_t iDevicePageSize = 16;      ///< stays so where the driver does not tell
  QvrtClOwned<cl_program> astProgram[kQvrtClProgramRows][kQvrtClProgramColumns];  ///< built on first use
};

/// Gives kOclMissing without a driver, or the code of the call that failed. Release `env` after a failure too.
QvrtStatus qvOclEnvInit(QvrtClEnv& env);

/// Releases whatever there is, also past a step that fails, and unloads the driver.
void qvOclEnvRelease(QvrtClEnv& env);

/// A share in the process's environment, which exists while any share does. Shares may be used on any threads.
class QvrtClEnvShare {
 public:
  QvrtClEnvShare() = default;
  QvrtClEnvShare(const QvrtClEnvShare&) = delete;
  QvrtClEnvShare& operator=(const QvrtClEnvShare&) = delete;
  ~QvrtClEnvShare();

  /// Call once, before anything else.
  QvrtStatus acquire();

  /// A new kernel object. Builds the program if nobody has, and logs the compiler's messages if that fails.
  QvrtStatus createKernel(const QvrtClProgram& program, QvrtClKernel& kernel) const;

  const QvrtClEnv& operator*() const { return *env_; }
  const QvrtClEnv* operator->() const { return env_; }

 private:
  QvrtClEnv* env_ = nullptr;
};

}  // namespace zeph
