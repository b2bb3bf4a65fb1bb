#include "color/lut/lut_registry.h"

#include <map>
#include <mutex>

#include "color/lut/cube_file.h"
#include "runtime/paths.h"
#include "runtime/text_file.h"

namespace k7z {
namespace {

class LutRegistry {
 public:
  LutHandle add(TextFile& file, std::string_view path, const std::string& fileName, LutLifetime lifetime) {
    const std::lock_guard lock(mutex_);
    for (auto& [handle, record] : records_) {
      if (record.lut->fileName != fileName) continue;
      ++record.references;
      return handle;
    }
    std::optional<Lut3D> table = parseCubeFile(file);
    if (!table) return 0;
    const LutHandle handle = nextHandle_++;
    auto lut = std::make_shared<LoadedLut>(LoadedLut{handle, lifetime, std::string(path), fileName, std::move(*table)});
    records_.emplace(handle, Record{std::move(lut), 1});
    return handle;
  }

  std::shared_ptr<const LoadedLut> find(LutHandle handle) {
    const std::lock_guard lock(mutex_);
    const auto found = records_.find(handle);
    return found == records_.end() ? nullptr : found->second.lut;
  }

  void release(LutHandle handle) {
    const std::lock_guard lock(mutex_);
    const auto found = records_.find(handle);
    if (found == records_.end() || found->second.lut->lifetime == LutLifetime::Pinned) return;
    if (--found->second.references == 0) records_.erase(found);
  }

 private:
  struct Record {
    std::shared_ptr<const LoadedLut> lut;
    uint64_t references;
  };

  std::mutex mutex_;
  std::map<LutHandle, Record> records_;
  LutHandle nextHandle_ = 1;
};

LutRegistry registry;

std::vector<std::string> searchOrder(std::string_view path, std::string_view basePath) {
  std::vector<std::string> candidates;
  if (!directoryPart(path).empty()) candidates.emplace_back(path);
  if (!directoryPart(basePath).empty()) candidates.push_back(siblingPath(basePath, path));
  candidates.push_back(fileNamePart(path));
  return candidates;
}

}  // namespace

LutHandle loadCubeLut(std::string_view path, std::string_view basePath, LutLifetime lifetime) {
  for (const std::string& candidate : searchOrder(path, basePath))
    if (TextFile file; file.load(candidate)) return registry.add(file, path, candidate, lifetime);
  return 0;
}

std::shared_ptr<const LoadedLut> findLoadedLut(LutHandle handle) { return registry.find(handle); }

void releaseLoadedLut(LutHandle handle) { registry.release(handle); }

}  // namespace k7z
