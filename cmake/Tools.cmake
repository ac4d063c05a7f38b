# The programs that generate compiled-in data during the build, and the third-party files that they read.

set(ZEPHLENS_HOST_TOOLS "" CACHE PATH "When cross-compiling: the bin folder of a native build of the target `tools`")
add_custom_target(tools)

# zephlens_tool(<name> SOURCES <file>... [USES <target>...])
#
# A program that custom commands run as <name>: built here, or taken from ZEPHLENS_HOST_TOOLS.
function(zephlens_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  if(ZEPHLENS_HOST_TOOLS)
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${ZEPHLENS_HOST_TOOLS}/${name})
  elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "Build the target `tools` natively and set ZEPHLENS_HOST_TOOLS to that build's bin folder.")
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -O1)
    target_link_libraries(${name} PRIVATE ${ARG_USES})
    add_dependencies(tools ${name})
  endif()
endfunction()

# zephlens_generate(<library> <source> <tool> [<input file>...])
#
# Adds to a library of the calling folder the source that `<tool> <input file>... <source>` writes.
function(zephlens_generate library source tool)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${source})
  add_custom_command(OUTPUT ${output} COMMAND ${tool} ${ARGN} ${output} DEPENDS ${tool} ${ARGN} VERBATIM)
  target_sources(${library} PRIVATE ${output})
endfunction()

# scripts/setup puts it there, by the same rule.
if(NOT "$ENV{ZEPHLENS_MODEL_DIR}" STREQUAL "")
  set(model_folder $ENV{ZEPHLENS_MODEL_DIR})
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(model_folder $ENV{XDG_CACHE_HOME}/zephlens)
else()
  set(model_folder $ENV{HOME}/.cache/zephlens)
endif()
set(ZEPHLENS_PORTRAIT_SOURCE ${model_folder}/selfie_segmentation.tflite CACHE FILEPATH "The portrait net's source")
if(NOT EXISTS ${ZEPHLENS_PORTRAIT_SOURCE})
  message(FATAL_ERROR "${ZEPHLENS_PORTRAIT_SOURCE} is missing: run scripts/setup.")
endif()
file(SHA256 ${ZEPHLENS_PORTRAIT_SOURCE} found_hash)
file(STRINGS ${PROJECT_SOURCE_DIR}/data/segment/portrait_source.sha256 pinned_hash)
if(NOT pinned_hash MATCHES "^${found_hash} ")
  message(FATAL_ERROR "${ZEPHLENS_PORTRAIT_SOURCE} is not the pinned file: run scripts/setup.")
endif()

set(ZEPHLENS_HAAR_FOLDER /usr/share/opencv4/haarcascades CACHE PATH "The sources of the face verification cascades")
