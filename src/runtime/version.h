/*
 * Gives compile-time version facts: the library's own from the handshake header's macros, the rest
 * written here. The build name repeats the build date, so change both together.
 */
#pragma once

#include <k7z/handshake.h>

namespace k7z {

struct LibraryVersion {
  uint32_t majorVersion;
  uint32_t minorVersion;
  uint32_t patchVersion;
};

constexpr LibraryVersion getLibraryVersion() { return {K7Z_VERSION_MAJOR, K7Z_VERSION_MINOR, K7Z_VERSION_PATCH}; }
constexpr LibraryVersion minimumHostVersion() { return {9, 2, 0}; }
constexpr const char* libraryBuildName() { return "K7ZSDK 9.2.1-7058969 (20260608 Ma64D CNBN)"; }
constexpr const char* libraryBuildDate() { return "20260608"; }

}  // namespace k7z
