// This program's pwrite, which the library writes its files with, can run an action of the test's just before a write
// to a file that the test names, so as to hold the writing process up there while another one acts.
#pragma once

#include <functional>
#include <string>

namespace k7z::test {

// From now on, before each write to the file that `path` names at the time of the write, by whatever name the writer
// opened it, runs `action` on the writing thread, until it answers true once.
void beforeWritingTo(const std::string& path, std::function<bool()> action);

}  // namespace k7z::test
