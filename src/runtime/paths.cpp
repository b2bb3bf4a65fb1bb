/*
 * Splits path texts at their last slash and searches folders on disk by entry name. The text
 * functions share one split point, so the directory part and the file name part of a path, joined,
 * give it back. The folder questions share one scan, which ends at the first entry its test
 * accepts.
 */
#include "runtime/paths.h"

#include <filesystem>

#include "runtime/ascii.h"
#include "runtime/file_io.h"
#include "runtime/function_ref.h"

namespace k7z {
namespace {

// With no slash, npos + 1 is 0.
size_t fileNameStart(std::string_view path) { return path.rfind('/') + 1; }

// 1 if `wanted` answers true for the name of some entry of the folder on disk, -1 if the folder cannot be listed, even
// part of the way, else 0.
int folderOnDiskHasEntry(const std::string& folder, FunctionRef<bool(std::string_view name)> wanted) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error);
  // A failed step sets the error and ends the loop, so a listing cut short gives -1 unless a match
  // came earlier.
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    if (wanted(entry->path().filename().native())) return 1;
  return error ? -1 : 0;
}

}  // namespace

std::string fileNamePart(std::string_view path) { return std::string(path.substr(fileNameStart(path))); }

std::string directoryPart(std::string_view path) { return std::string(path.substr(0, fileNameStart(path))); }

std::string siblingPath(std::string_view path, std::string_view other) {
  return directoryPart(path) + fileNamePart(other);
}

std::string safeFileName(std::string_view name) {
  // Without a separator npos + 1 wraps to 0 and the name stays whole; "a/.." leaves "..", which
  // becomes empty.
  name.remove_prefix(name.find_last_of("/\\") + 1);
  return name == "." || name == ".." ? "" : std::string(name);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii::equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

int folderHasK7Z(const std::string& folder) { return hasIoInterface() ? 0 : folderOnDiskHasK7Z(folder); }

int folderOnDiskHasK7Z(const std::string& folder) {
  return folderOnDiskHasEntry(folder, [](std::string_view name) { return endsWithIgnoringCase(name, ".K7Z"); });
}

int folderOnDiskHoldsOtherThan(const std::string& folder, std::string_view name) {
  return folderOnDiskHasEntry(folder, [name](std::string_view entry) { return entry != name; });
}

}  // namespace k7z
