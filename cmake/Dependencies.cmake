find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)

# Debian ships OpenCV's CMake files only with the package that pulls in all of OpenCV, so the modules are found singly.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc imgcodecs calib3d features2d objdetect video)
  find_library(OPENCV_${module}_LIBRARY opencv_${module})
  if(OPENCV_${module}_LIBRARY)
    add_library(OpenCV::${module} UNKNOWN IMPORTED)
    set_target_properties(OpenCV::${module} PROPERTIES IMPORTED_LOCATION ${OPENCV_${module}_LIBRARY}
                                                       INTERFACE_INCLUDE_DIRECTORIES ${OPENCV_INCLUDE_DIR})
  endif()
endforeach()

if(ZEPHLENS_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  if(ZEPHLENS_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
    add_custom_target(benchmarks)
  endif()
endif()

# Only the headers: the driver is loaded at run time.
find_path(OPENCL_INCLUDE_DIR CL/cl.h REQUIRED)
add_library(OpenCL::headers INTERFACE IMPORTED)
set_target_properties(OpenCL::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${OPENCL_INCLUDE_DIR})
