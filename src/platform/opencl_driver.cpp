/*
 * Opens the OpenCL driver at run time and fills qvOclCall with the entry points found in it. If
 * libvndksupport.so opens, its functions load and unload the driver; otherwise the dynamic loader
 * does both. The loader, the support functions and the table are plain globals without a lock,
 * which is why loads, unloads and calls must not overlap.
 */
#include "platform/opencl_driver.h"

#include <dlfcn.h>

#include "platform/log.h"

// Progress is logged at error priority too, so that it shows in every device's log.
#define OCL_LOG(...) Log_Print(LogPriority::kError, "VLM_OCL_INFO", __VA_ARGS__)

namespace zeph {
namespace {

constexpr OclDynamicLoader kSystemLoader = {dlopen, dlsym, dlclose};
constexpr const char* kDriverName = "libOpenCL.so";
constexpr const char* kVersionedDriverName = "libOpenCL.so.1";  // all there is on a desktop without development files

const OclDynamicLoader* loader = &kSystemLoader;
void* (*loadThroughSupport)(const char* name, int flags) = nullptr;
int (*unloadThroughSupport)(void* library) = nullptr;

template <typename Function>
bool Find(void* library, const char* name, Function*& function) {
  // Stores null for a missing symbol too, so no pointer from an earlier load survives a lookup.
  function = reinterpret_cast<Function*>(loader->find(library, name));
  return function != nullptr;
}

template <typename Function>
bool FindOrLog(void* library, const char* name, Function*& function) {
  if (!Find(library, name, function)) OCL_LOG("Error: dlsym %s not found.\n", name);
  return function != nullptr;
}

void* OpenThroughSupport(void* support) {
  OCL_LOG("Info: dlopen libvndksupport.so successfully.\n");
  // Once the support library has opened there is no way back to OpenDirectly: a missing function
  // here fails the whole load.
  if (!FindOrLog(support, "android_load_sphal_library", loadThroughSupport) ||
      !FindOrLog(support, "android_unload_sphal_library", unloadThroughSupport)) {
    return nullptr;
  }
  void* driver = loadThroughSupport(kDriverName, RTLD_NOW);
  OCL_LOG(driver ? "Info: load libOpenCL.so via vndk successfully.\n" : "Error: load libOpenCL.so via vndk failed.\n");
  return driver;
}

void* OpenDirectly() {
  OCL_LOG("Info: dlopen libvndksupport.so failed.\n");
  // Desktop drivers leave threads and exit handlers behind, so their code has to stay mapped.
  constexpr int kFlags = RTLD_NOW | RTLD_NODELETE;
  void* driver = loader->open(kDriverName, kFlags);
  if (!driver) driver = loader->open(kVersionedDriverName, kFlags);
  OCL_LOG(driver ? "Info: dlopen libOpenCL.so successfully.\n" : "Error: dlopen libOpenCL.so failed.\n");
  return driver;
}

}  // namespace

// Initialised at compile time, so even a call before any load finds the names in place and reports
// kOclMissing.
constinit OclEntryPoints qvOclCall;

void qvOclLogMissing(const char* name) { OCL_LOG("Error: %s = %p.\n", name, static_cast<void*>(nullptr)); }

int qvOclLoadLibrary(OclLibraries& libraries) {
  libraries.support = loader->open("libvndksupport.so", RTLD_NOW);
  libraries.driver = libraries.support ? OpenThroughSupport(libraries.support) : OpenDirectly();
  if (!libraries.driver) return -1;
// The result of each lookup is ignored, because an absent entry point only matters when it is
// called.
#define ZEPH_OCL_FIND(name) Find(libraries.driver, #name, qvOclCall.name.function);
  ZEPH_OCL_ENTRY_POINTS(ZEPH_OCL_FIND)
#undef ZEPH_OCL_FIND
  return 0;
}

int qvOclUnloadLibrary(const OclLibraries& libraries) {
  int result = 0;
  if (libraries.driver) {
    // The driver goes back through the route that loaded it.
    const auto unload = libraries.support ? unloadThroughSupport : loader->close;
    result = unload ? unload(libraries.driver) : -1;
    if (result != 0) OCL_LOG("Error: unload libOpenCL.so failed.\n");
  }
  // Closed after the driver, because the function that unloads the driver lives in this library.
  if (libraries.support) {
    result = loader->close(libraries.support);
    if (result != 0) OCL_LOG("Error: dlclose libvndksupport.so failed.\n");
  }
  return result;
}

void qvOclSetDynamicLoader(const OclDynamicLoader* replacement) { loader = replacement ? replacement : &kSystemLoader; }

}  // namespace zeph
