#pragma once

#include "platform/opencl_driver.h"

namespace zeph::test {

/// While it lives the machine seems to have no OpenCL driver. No net may exist when it begins.
struct NoOpenClDriver {
  NoOpenClDriver() {
    static constexpr OclDynamicLoader kFindsNothing{[](const char*, int) -> void* { return nullptr; }};
    qvOclSetDynamicLoader(&kFindsNothing);
  }
  ~NoOpenClDriver() { qvOclSetDynamicLoader(nullptr); }
};

}  // namespace zeph::test
