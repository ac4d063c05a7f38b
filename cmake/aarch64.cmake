# Cross-compiles for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu.
#
# The compiler brings its own C library. OpenCV and what it needs come from Debian's arm64 packages, unpacked into the
# folder that ZEPHLENS_ARM_SYSROOT names (scripts/arm makes it); the default follows the rule of scripts/arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT "$ENV{ZEPHLENS_ARM_SYSROOT}" STREQUAL "")
  set(arm_packages $ENV{ZEPHLENS_ARM_SYSROOT})
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(arm_packages $ENV{XDG_CACHE_HOME}/zephlens/aarch64-sysroot)
else()
  set(arm_packages $ENV{HOME}/.cache/zephlens/aarch64-sysroot)
endif()
if(NOT EXISTS ${arm_packages}/usr/include/opencv4/opencv2/core.hpp)
  message(FATAL_ERROR "${arm_packages} holds no arm64 OpenCV: run scripts/arm.")
endif()

# Not CMAKE_SYSROOT, which would hide the compiler's own C library: the packages are searched, as a second root.
set(CMAKE_FIND_ROOT_PATH ${arm_packages})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The linker follows OpenCV's own dependencies there.
foreach(folder lib/aarch64-linux-gnu usr/lib/aarch64-linux-gnu)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${arm_packages}/${folder}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${arm_packages}/${folder}")
endforeach()

# The OpenMP runtime too, or CMake sees two of them.
set(OpenMP_gomp_LIBRARY ${arm_packages}/usr/lib/aarch64-linux-gnu/libgomp.so.1)
