# Everything comes from the system; scripts/install-packages names the Debian packages.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(highway REQUIRED IMPORTED_TARGET libhwy>=1.0.3)
pkg_check_modules(tinyxml REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(uuid REQUIRED IMPORTED_TARGET uuid)
# SHA-256 comes from OpenSSL's libcrypto, and on macOS from the system's own CommonCrypto.
if(NOT APPLE)
  pkg_check_modules(libcrypto REQUIRED IMPORTED_TARGET libcrypto)
endif()

if(K7Z_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  pkg_check_modules(openjpeg REQUIRED IMPORTED_TARGET libopenjp2)
  pkg_check_modules(png REQUIRED IMPORTED_TARGET libpng)
endif()
