#include <k7z/handshake.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "frame/guard.h"
#include "frame/lifecycle.h"
#include "runtime/feature_flags.h"
#include "runtime/numbers.h"
#include "runtime/platform.h"
#include "runtime/version.h"

namespace k7z {
namespace {

constexpr LibraryVersion kOurs = getLibraryVersion();
constexpr uint32_t kNothingImported = 0xFFFFFFFF;

constexpr struct {
  const char* fileName;
  uint32_t id;
  HostOptions option;
} kBackEnds[] = {
    {"ZAVCuda.dylib", fourCC("ZVCU"), OPTION_LOAD_CUDA},
    {"ZAVOpenCL.dylib", fourCC("ZVCL"), OPTION_LOAD_OPENCL},
    {"ZAVDecoder.dylib", fourCC("ZAVD"), OPTION_LOAD_DECODER},
    {"ZAVMetal.dylib", fourCC("ZAVM"), OPTION_LOAD_METAL},
};

HostCallback* hostCallback = nullptr;
bool verbose = false;
bool unloading = false;
std::string redirectPath;

// A host may finalise from an exit handler of its own, after the library's objects are gone.
const struct UnloadNotice {
  ~UnloadNotice() { unloading = true; }
} unloadNotice;

__attribute__((format(printf, 1, 2))) void logVerbose(const char* format, ...) {
  if (!verbose) return;
  va_list arguments;
  va_start(arguments, format);
  // The analyser loses the va_start above in calls without arguments.
  std::vprintf(format, arguments);  // NOLINT(clang-analyzer-valist.Uninitialized)
  va_end(arguments);
}

uint64_t ask(HostQuery query) { return hostCallback ? hostCallback->query(query) : 0; }

uint32_t askWord(HostQuery query) { return static_cast<uint32_t>(ask(query)); }

LibraryVersion askHostVersion() {
  return {askWord(HOST_QUERY_VERSION_MAJOR), askWord(HOST_QUERY_VERSION_MINOR), askWord(HOST_QUERY_VERSION_PATCH)};
}

bool isTooOld(const LibraryVersion& host) {
  constexpr LibraryVersion kMinimum = minimumHostVersion();
  return std::tie(host.majorVersion, host.minorVersion) < std::tie(kMinimum.majorVersion, kMinimum.minorVersion);
}

void applyHostIdentity(uint32_t options) {
  switch (options & HOST_IDENTITY_MASK) {
    case HOST_DESKTOP_APP:
      logVerbose("[INFO      ] ENABLING ZLB FEATURES\n");
      setFeatureFlag(FLAG_EXTENDED_FEATURES, 1);
      break;
    case HOST_NO_EXT_HIGHLIGHTS:
      logVerbose("[INFO      ] DISABLING EXT HI\n");
      setFeatureFlag(FLAG_EXT_HIGHLIGHTS_OFF, 1);
      break;
    case HOST_LEVELLED_1:
    case HOST_LEVELLED_2:
    case HOST_LEVELLED_3: setFeatureFlag(FLAG_HOST_LEVEL, static_cast<int32_t>(options >> 8 & 0xF)); break;
    default: break;
  }
}

ApiStatus initialize(uint32_t phase, HostCallback& callback) {
  if (phase == 0) hostCallback = &callback;
  verbose = verbose || ask(HOST_QUERY_VERBOSE) == 255;
  const LibraryVersion host = askHostVersion();
  logVerbose(
      "(K7Z) ZAV_LIB_INITIALIZE called for phase %u from static library version %u.%u.%u with options %X "
      "(our version is %u.%u.%u)\n",
      phase, host.majorVersion, host.minorVersion, host.patchVersion, askWord(HOST_QUERY_OPTIONS), kOurs.majorVersion,
      kOurs.minorVersion, kOurs.patchVersion);

  if (phase == 0) applyHostIdentity(askWord(HOST_QUERY_OPTIONS));
  if (phase == 1 && isTooOld(host)) return STATUS_NOT_SUPPORTED;
  if (phase == 2) {
    logVerbose("[INFO      ] Replacing DECODE_HALF_RES_GOOD requests with DECODE_HALF_RES_PREMIUM results.\n");
    warmUpLibrary();
  }
  return STATUS_OK;
}

uint32_t importBackEnds(HostImporter& importer) {
  importer.begin();
  if (!hostCallback) return kNothingImported;
  uint32_t options = askWord(HOST_QUERY_OPTIONS);
  const LibraryVersion host = askHostVersion();
  logVerbose(
      "(K7Z) ZAV_IMPORTS called from static library version %u.%u.%u with options %X (our version is %u.%u.%u) - ",
      host.majorVersion, host.minorVersion, host.patchVersion, options, kOurs.majorVersion, kOurs.minorVersion,
      kOurs.patchVersion);

  for (const auto& backEnd : kBackEnds) {
    if (options & backEnd.option) importer.loadLibrary(backEnd.fileName, backEnd.id, backEnd.option);
    options &= ~uint32_t{backEnd.option};
  }
  logVerbose("unknown options = %X\n", options);
  return options;
}

const char* redirect() {
  const LibraryVersion host = askHostVersion();
  logVerbose("(K7Z) ZAV_REDIRECT called from static library version %u.%u.%u (our version is %u.%u.%u)\n",
             host.majorVersion, host.minorVersion, host.patchVersion, kOurs.majorVersion, kOurs.minorVersion,
             kOurs.patchVersion);
  if (ask(HOST_QUERY_TEST_NO_REDIRECT) == 1) {
    logVerbose("test no redirect\n");
    return nullptr;
  }
  redirectPath = std::string(applicationDataFolder()) + "/zav/K7ZSDK";
  logVerbose("global redirect path is %s\n", redirectPath.c_str());
  return redirectPath.c_str();
}

}  // namespace
}  // namespace k7z

using namespace k7z;

ApiStatus ZAV_LIB_INITIALIZE(uint32_t phase, HostCallback* callback) {
  if (!callback) return STATUS_DECODE_FAILED;
  return guardedStatus(STATUS_INTERNAL_ERROR, [&] { return initialize(phase, *callback); });
}

uint32_t ZAV_IMPORTS(HostImporter* importer) {
  return guarded(kNothingImported, [&] { return importer ? importBackEnds(*importer) : kNothingImported; });
}

const char* ZAV_REDIRECT() { return guarded<const char*>(nullptr, redirect); }

void ZAV_LIB_FINALIZE() {
  logVerbose("(K7Z) ZAV_LIB_FINALIZE called from static library\n");
  if (!std::exchange(unloading, true)) guarded(releaseGlobalRegistries);
  hostCallback = nullptr;
}
