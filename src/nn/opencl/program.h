// What describes one device program. The programs themselves are listed in program_table.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeph {

inline constexpr int kQvrtClProgramRows = 41;
inline constexpr int kQvrtClProgramColumns = 12;

/// How a kernel's launches depart from the rule (see launch.h).
enum QvrtClMark : uint32_t {
  QVRT_CL_FIXED_LOCAL = 1,  ///< takes no entry of the net's local-size list
  QVRT_CL_FLUSHES = 2,      ///< counts toward the net's next clFlush
  QVRT_CL_MASKS_ERROR = 4,  ///< a failed kernel creation gives -30 in place of the driver's code
  QVRT_CL_UNCACHED = 8,     ///< takes no slot of the kernel cache: the net has one kernel, set up anew for each launch
};

/// A template from kernels/ with the definitions that make it one kernel, whose entry point is qvKernelName.
struct QvrtClProgram {
  int row;
  int column;
  std::string_view name;
  std::string_view file;  ///< compiled after prelude.cl
  std::string_view definitions;
  uint32_t marks = 0;
};

}  // namespace zeph
