// Path texts, with "/" as the only separator.
#pragma once

#include <string>
#include <string_view>

namespace k7z {

// The text after the last "/", or all of it.
std::string fileNamePart(std::string_view path);
// The text up to and including the last "/", or none of it.
std::string directoryPart(std::string_view path);
// The path of a file named like `other` in the folder of `path`.
std::string siblingPath(std::string_view path, std::string_view other);

// For a name that comes from a clip or a camera: what follows its last "/" or backslash, or nothing if that is "." or
// "..". Joined to a folder, the result stays inside it.
std::string safeFileName(std::string_view name);

// Compares ASCII letters without regard to case, whatever the host's locale.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);

// 1 if some entry of the folder on disk ends in ".K7Z", a link or a pipe too, -1 if the folder cannot be listed, else
// 0. An empty text is the current folder.
int folderOnDiskHasK7Z(const std::string& folder);
// The same, but always 0 while a host's IoInterface is installed, which has no way to list a folder.
int folderHasK7Z(const std::string& folder);

// 1 if the folder on disk holds any entry whose name is not exactly `name`, -1 if it cannot be listed, else 0.
int folderOnDiskHoldsOtherThan(const std::string& folder, std::string_view name);

}  // namespace k7z
