# The library, its header, a CMake package (k7z::k7z to link, k7z::headers to load at run time) and a pkg-config file.

include(CMakePackageConfigHelpers)
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/k7z)

set_target_properties(k7z_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS k7z k7z_headers EXPORT k7z)
install(DIRECTORY include/k7z TYPE INCLUDE)
install(EXPORT k7z NAMESPACE k7z:: FILE k7z-config.cmake DESTINATION ${package_folder})

write_basic_package_version_file(k7z-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/k7z-config-version.cmake DESTINATION ${package_folder})

# Paths are relative to the file, so the installed tree can be moved.
file(RELATIVE_PATH includes_from_libraries ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/k7z.pc.in k7z.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/k7z.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
