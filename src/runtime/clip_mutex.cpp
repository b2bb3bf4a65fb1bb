#include "runtime/clip_mutex.h"

namespace k7z {
namespace {

std::mutex clipMutex;

}  // namespace

std::mutex& globalClipMutex() { return clipMutex; }

}  // namespace k7z
