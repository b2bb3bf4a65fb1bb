// What a tracer and a file system show of one file, in this program and so in the library that it loads: how often its
// bytes are read, through standard I/O or a descriptor, and, when asked, stamps that stand still, as those of a file
// system whose clock has not ticked since.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

namespace k7z::test {

// From now on counts the reads of the file that `path` names now, by whatever name they reach it, and shows its own
// stamps again.
void watchFile(const std::string& path);
uint64_t readsOfWatchedFile();

// From now on the watched file's modification and change times are `stamp`, whatever is written to it.
void freezeStampsOfWatchedFile(timespec stamp);

void stopWatchingFiles();

}  // namespace k7z::test
