/*
 * Runs the loading of the OpenCL library against a pretended device, so that no driver is needed.
 * `present` says which libraries and symbols exist; the code under test asks Open() and Find() for
 * them, and each library given back is noted in `trace`. The fixture installs these callbacks
 * before each test and withdraws them afterwards.
 */
#include "platform/opencl_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "support/platform_hooks.h"

namespace zeph::test {
namespace {

/// A device with the libraries and symbols in `present`. A handle points at the library's name.
class OpenClDriver : public testing::Test {
 protected:
  // Static, because the callbacks are plain functions that know no fixture.
  static inline std::set<std::string> present;
  static inline std::string trace;

  OpenClDriver() {
    // Static, since only its address is handed over.
    static constexpr OclDynamicLoader kLoader = {Open, Find, [](void* library) { return Note("close", library); }};
    qvOclSetDynamicLoader(&kLoader);
  }
  ~OpenClDriver() override { qvOclSetDynamicLoader(nullptr); }

  static void* Open(const char* name, int) {
    // The pointer leads into the set, so `present` must not change while a library is open.
    return present.contains(name) ? const_cast<char*>(present.find(name)->c_str()) : nullptr;
  }

  static int Note(const char* action, void* library) {
    trace += std::string(action) + " " + static_cast<const char*>(library) + "; ";
    return 0;
  }

  static void* Find(void*, const char* name) {
    // A name that is in `present` but not in this map makes at() throw. The vendor loading
    // function is Open() itself, so both ways of loading see the same device.
    const std::map<std::string, void*> symbols = {
        {"android_load_sphal_library", reinterpret_cast<void*>(Open)},
        {"android_unload_sphal_library",
         reinterpret_cast<void*>(+[](void* library) { return Note("unload", library); })},
        {"clFlush", reinterpret_cast<void*>(+[](cl_command_queue) { return 7; })},
    };
    return present.contains(name) ? symbols.at(name) : nullptr;
  }

  LogCapture log;
};

TEST_F(OpenClDriver, IsLoadedAndUnloadedTheWayTheDeviceOffers) {
  const std::string support = "libvndksupport.so", load = "android_load_sphal_library",
                    unload = "android_unload_sphal_library";
  // Where the support library exists it is the only way: there is no return to plain dlopen when
  // libOpenCL.so or the unloading function is missing. Without it, the second library name is
  // tried after the first, and the log names the first in either case.
  const struct {
    std::set<std::string> present;
    int result;
    const char* lastLine;
    const char* trace;
  } cases[] = {
      {{}, -1, "Error: dlopen libOpenCL.so failed.\n", ""},
      {{"libOpenCL.so", "libOpenCL.so.1"}, 0, "Info: dlopen libOpenCL.so successfully.\n", "close libOpenCL.so; "},
      {{"libOpenCL.so.1"}, 0, "Info: dlopen libOpenCL.so successfully.\n", "close libOpenCL.so.1; "},
      {{support, load, unload, "libOpenCL.so"},
       0,
       "Info: load libOpenCL.so via vndk successfully.\n",
       "unload libOpenCL.so; close libvndksupport.so; "},
      {{support, load, unload}, -1, "Error: load libOpenCL.so via vndk failed.\n", "close libvndksupport.so; "},
      {{support, load, "libOpenCL.so"},
       -1,
       "Error: dlsym android_unload_sphal_library not found.\n",
       "close libvndksupport.so; "},
  };
  for (const auto& device : cases) {
    present = device.present;
    trace.clear();
    OclLibraries libraries;
    EXPECT_EQ(qvOclLoadLibrary(libraries), device.result);
    EXPECT_EQ(log.lines().back().text, device.lastLine);
    // Succeeds after a failed load as well. The trace shows the order: the OpenCL library goes
    // before the support library that loaded it.
    EXPECT_EQ(qvOclUnloadLibrary(libraries), 0);
    EXPECT_EQ(trace, device.trace);
  }
}

TEST_F(OpenClDriver, AMissingEntryPointFailsOnlyWhenItIsCalled) {
  present = {"libOpenCL.so", "clFlush"};
  OclLibraries libraries;
  ASSERT_EQ(qvOclLoadLibrary(libraries), 0);
  // The 7 comes from the symbol that was found. Missing ones answer with -30 or null, and also set
  // the error where the call has a pointer for it.
  EXPECT_EQ(qvOclCall.clFlush(nullptr), 7);
  EXPECT_EQ(qvOclCall.clFinish(nullptr), -30);
  cl_int error = 0;
  EXPECT_EQ(qvOclCall.clCreateKernel(nullptr, "", &error), nullptr);
  EXPECT_EQ(error, -30);
  EXPECT_EQ(qvOclCall.clCreateBufferFromImageQCOM(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(log.count("Error: clFinish = "), 1);
}

}  // namespace
}  // namespace zeph::test
