# The header, the library, and the files by which CMake and pkg-config find them.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

install(FILES include/zephlens.h TYPE INCLUDE)
install(TARGETS zephlens EXPORT ZephLensConfig INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/ZephLens)
install(EXPORT ZephLensConfig NAMESPACE ZephLens:: DESTINATION ${package_folder})
write_basic_package_version_file(ZephLensConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZephLensConfigVersion.cmake DESTINATION ${package_folder})

file(RELATIVE_PATH prefix_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/zephlens.pc.in zephlens.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zephlens.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
