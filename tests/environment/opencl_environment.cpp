// What a test program needs in order to run on PoCL, the OpenCL driver of development machines. It is compiled in, so
// that it holds under ctest and by hand alike. Variables that are already set are respected.
#include <cstdlib>

namespace {

[[gnu::constructor]] void ConfigurePocl() {
  // Its handler would swallow our own integer divisions by zero.
  setenv("POCL_SIGFPE_HANDLER", "0", 0);
  // Test programs run side by side, and the driver once aborted in one of them on reading a program from the shared
  // kernel cache while others were compiling the same program into it. So each process compiles for itself, in a
  // folder of its own under this one, which the driver removes when the process ends.
  setenv("POCL_KERNEL_CACHE", "0", 0);
  setenv("POCL_CACHE_DIR", DRIVER_FOLDER, 0);
}

}  // namespace

extern "C" {

/// The driver and its compiler keep their memory until the process ends.
[[gnu::visibility("default")]] const char* __lsan_default_suppressions() {
  return "leak:libpocl\nleak:libLLVM\nleak:libclang-cpp\nleak:libhwloc\n";
}

[[gnu::visibility("default")]] const char* __lsan_default_options() { return "print_suppressions=0"; }

/// The compiler replaces the signal stack of the thread that first builds a program. When that is a worker, the
/// sanitizer would try to unmap the replacement as its own. And once the last net has unloaded the driver, the leak
/// check would still scan the dynamic thread-local blocks that the driver's libraries had, and fault on them; blocks
/// of ours are static, so nothing is lost by not tracking dynamic ones.
[[gnu::visibility("default")]] const char* __asan_default_options() {
  return "use_sigaltstack=0:intercept_tls_get_addr=0";
}

/// They are not instrumented, so the sanitizer sees only part of their synchronisation.
[[gnu::visibility("default")]] const char* __tsan_default_suppressions() {
  return "race:libpocl\nrace:libLLVM\nrace:libclang-cpp\ndeadlock:libpocl\nmutex:libpocl\n";
}
}
