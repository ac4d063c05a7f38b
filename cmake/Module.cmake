# The sources under <root>/<folder>, leaving out subfolders that are modules of their own.
function(zephlens_sources_of out root folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/${folder}/*.cpp)
  file(GLOB_RECURSE nested RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${folder}/CMakeLists.txt)
  list(REMOVE_ITEM nested ${folder}/CMakeLists.txt)
  foreach(module_file IN LISTS nested)
    cmake_path(GET module_file PARENT_PATH module_folder)
    list(FILTER sources EXCLUDE REGEX "/${root}/${module_folder}/")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# zephlens_module(<name> [USES <target>...] [TESTS_USE <target>...])
#
# Turns the calling folder src/<folder> into the static library zeph_<name>, tests/<folder> into the program
# <name>_test and bench/<folder> into <name>_bench. USES names what the folder may include from.
function(zephlens_module name)
  cmake_parse_arguments(ARG "" "" "USES;TESTS_USE" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})

  zephlens_sources_of(sources src ${folder})
  if(NOT sources)
    add_library(zeph_${name} INTERFACE)
    target_link_libraries(zeph_${name} INTERFACE ${ARG_USES})
    return()
  endif()
  add_library(zeph_${name} STATIC ${sources})
  target_include_directories(zeph_${name} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zeph_${name} PUBLIC ${ARG_USES})

  if(NOT ZEPHLENS_BUILD_TESTS)
    return()
  endif()
  zephlens_sources_of(tests tests ${folder})
  if(tests)
    add_executable(${name}_test ${tests})
    target_compile_options(${name}_test PRIVATE -O1)
    target_link_libraries(${name}_test PRIVATE zeph_test_support ${ARG_TESTS_USE} zeph_${name} GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         TEST_PREFIX ${name}. PROPERTIES TIMEOUT 1200)
  endif()

  zephlens_sources_of(benchmarks bench ${folder})
  if(benchmarks AND ZEPHLENS_BUILD_BENCHMARKS)
    add_executable(${name}_bench EXCLUDE_FROM_ALL ${benchmarks})
    target_link_libraries(${name}_bench PRIVATE zeph_test_support ${ARG_TESTS_USE} zeph_${name}
                                                benchmark::benchmark_main)
    add_dependencies(benchmarks ${name}_bench)
  endif()
endfunction()
