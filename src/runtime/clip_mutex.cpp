/*
 * Holds the process's one clip lock, reachable only through its accessor.
 */
#include "runtime/clip_mutex.h"

namespace k7z {
namespace {

ProcessMutex clipMutex(LockRank::kClips);

}  // namespace

ProcessMutex& globalClipMutex() { return clipMutex; }

}  // namespace k7z
