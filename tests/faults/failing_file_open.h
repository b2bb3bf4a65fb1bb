// This program's open, which the library uses too, can be made to fail as it does when the process has no file
// descriptor left, and can let another program seem to make a file just before the library opens it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace k7z::test {

// The file open with this number, counted from 0 and from now, fails with EMFILE.
void failFileOpen(int64_t number);

// From now on every open of `path`, as it is written, fails with `error`.
void failOpensOf(const std::string& path, int error);

// Lets all succeed again. True if one was refused.
bool stopFailingFileOpens();

// The next open of `path`, as it is written, that may create the file (O_CREAT) first runs `action` on the thread
// that opens it, as if another program acted just then.
void beforeCreating(const std::string& path, std::function<void()> action);

}  // namespace k7z::test
