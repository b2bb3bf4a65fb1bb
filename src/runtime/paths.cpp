#include "runtime/paths.h"

#include <filesystem>

#include "runtime/ascii.h"
#include "runtime/file_io.h"

namespace k7z {
namespace {

// With no slash, npos + 1 is 0.
size_t fileNameStart(std::string_view path) { return path.rfind('/') + 1; }

}  // namespace

std::string fileNamePart(std::string_view path) { return std::string(path.substr(fileNameStart(path))); }

std::string directoryPart(std::string_view path) { return std::string(path.substr(0, fileNameStart(path))); }

std::string siblingPath(std::string_view path, std::string_view other) {
  return directoryPart(path) + fileNamePart(other);
}

std::string safeFileName(std::string_view name) {
  name.remove_prefix(name.find_last_of("/\\") + 1);
  return name == "." || name == ".." ? "" : std::string(name);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii::equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

int folderHasK7Z(const std::string& folder) { return hasIoInterface() ? 0 : folderOnDiskHasK7Z(folder); }

int folderOnDiskHasK7Z(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    if (endsWithIgnoringCase(entry->path().filename().native(), ".K7Z")) return 1;
  return error ? -1 : 0;
}

}  // namespace k7z
