// Every device program, with its slot in the environment.
#pragma once

#include <cstdlib>

#include "nn/opencl/program.h"

namespace zeph {

// clang-format off
inline constexpr QvrtClProgram kQvrtClProgramTable[] = {
    // The input layer.
    {10, 0, "qvSubMeanKernel", "mean_norm.cl", "-DMEAN", QVRT_CL_FIXED_LOCAL},
    {10, 1, "qvMulNormKernel", "mean_norm.cl", "-DNORM", QVRT_CL_FIXED_LOCAL},
    {10, 2, "qvSubMeanMulNormKernel", "mean_norm.cl", "-DMEAN -DNORM", QVRT_CL_FIXED_LOCAL | QVRT_CL_MASKS_ERROR},
};
// clang-format on

/// A program of the table, written as its name. A name that is not in the table does not compile.
class QvrtClSlot {
 public:
  consteval QvrtClSlot(const char* name) {
    for (const QvrtClProgram& entry : kQvrtClProgramTable) {
      if (entry.name != name) continue;
      program_ = &entry;
      return;
    }
    std::abort();
  }

  constexpr const QvrtClProgram& program() const { return *program_; }

 private:
  const QvrtClProgram* program_ = nullptr;
};

}  // namespace zeph
