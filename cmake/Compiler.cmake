set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

add_compile_options(-Wall -Wextra -Wshadow -Wno-missing-field-initializers -Wno-psabi -Werror)

# The same bytes on every processor: a multiply-add is fused only where the source says std::fma. Nothing reads errno
# or the floating-point exception flags; saying so changes no result and lets loops with roots and selects vectorise.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-trapping-math)

if(ZEPHLENS_SANITIZERS)
  add_compile_options(-fsanitize=${ZEPHLENS_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZEPHLENS_SANITIZERS})
  add_compile_definitions(ZEPH_SANITIZED)
endif()
