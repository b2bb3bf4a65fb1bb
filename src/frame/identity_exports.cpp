#include <k7z/handshake.h>

#include "runtime/version.h"

using namespace k7z;

uint32_t ZAV_LIB_ID() { return K7Z_LIBRARY_ID; }

uint32_t ZAV_LIB_MAJOR_VERSION() { return getLibraryVersion().majorVersion; }
uint32_t ZAV_LIB_MINOR_VERSION() { return getLibraryVersion().minorVersion; }
uint32_t ZAV_LIB_PATCH_VERSION() { return getLibraryVersion().patchVersion; }
const char* ZAV_LIB_BUILD_NAME() { return libraryBuildName(); }

uint32_t ZAV_STATICLIB_MAJOR_VERSION() { return getLibraryVersion().majorVersion; }
uint32_t ZAV_STATICLIB_MINOR_VERSION() { return getLibraryVersion().minorVersion; }
uint32_t ZAV_STATICLIB_PATCH_VERSION() { return getLibraryVersion().patchVersion; }
const char* ZAV_STATICLIB_BUILD_NAME() { return libraryBuildName(); }

uint32_t ZAV_MINIMUM_MAJOR_VERSION() { return minimumHostVersion().majorVersion; }
uint32_t ZAV_MINIMUM_MINOR_VERSION() { return minimumHostVersion().minorVersion; }
uint32_t ZAV_MINIMUM_PATCH_VERSION() { return minimumHostVersion().patchVersion; }
