#include "color/lut/lut_registry.h"

#include <time.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "color/lut/cube_file.h"
#include "runtime/paths.h"
#include "runtime/process_mutex.h"
#include "runtime/sha256.h"
#include "runtime/text_file.h"

namespace k7z {
namespace {

enum class Holder { Host, Library };

// What tells one version of a file from another: its text, so that any edit counts, even one that keeps the size and
// the times, and the same text is one table whatever became of the file between. A digest that a file cannot be made
// to share with another stands for the text, which would take as much memory as the table.
using FileVersion = Sha256::Digest;

FileVersion versionOf(const TextFile& file) {
  const std::string_view text = file.text();
  return Sha256().update({reinterpret_cast<const uint8_t*>(text.data()), text.size()}).finish();
}

int64_t nanosecondsOf(int64_t seconds, int64_t nanoseconds) { return seconds * 1'000'000'000 + nanoseconds; }

// When a read began, by the clock with which the system stamps files.
int64_t now() {
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  return nanosecondsOf(time.tv_sec, time.tv_nsec);
}

// Whether an edit after a read that began at `readStart` changes the state that the file had then. Every write
// stamps a file with its change time, and mostly its modification time, from the last tick of the system's clock, cut
// to the file system's unit: a few milliseconds or less on most, whole seconds on some, two for FAT's times. A stamp
// that far or farther before the read is older than any that an edit after it gives. A later one may be shared by
// such an edit, in the same tick, and so tells nothing, as a version-control index treats its racy entries: the text
// of such a file is read and compared until a read finds its stamps old enough.
bool tellsLaterEdits(const DiskIdentity& file, int64_t readStart) {
  constexpr int64_t kFineUnit = 100'000'000, kWholeSeconds = 3'000'000'000;
  const bool inWholeSeconds = file.modifiedNanoseconds == 0 && file.changedNanoseconds == 0;
  const int64_t lastSafe = readStart - (inWholeSeconds ? kWholeSeconds : kFineUnit);
  return nanosecondsOf(file.modifiedSeconds, file.modifiedNanoseconds) < lastSafe &&
         nanosecondsOf(file.changedSeconds, file.changedNanoseconds) < lastSafe;
}

class LutRegistry {
 public:
  // A table whose file on disk is as it was at a read of its text, which tells later edits: the file has not changed
  // since, and is neither read nor digested again.
  LutHandle shareUnchanged(const std::string& fileName, const DiskIdentity& identity, Holder holder) {
    const std::lock_guard lock(mutex_);
    for (auto& [handle, record] : records_) {
      if (record.unchangedWhile != identity || record.lut->fileName != fileName) continue;
      ++record.references(holder);
      return handle;
    }
    return 0;
  }

  // The file has been read by then, and is digested and parsed outside the lock, which every decode takes: a large
  // file holds up no decode. Two threads that read one version at once may both parse it; the first to register it
  // gives its table and handle to both. `unchangedWhile` is the file's state at the read if it tells later edits.
  LutHandle add(TextFile& file, const std::string& fileName, const std::optional<DiskIdentity>& unchangedWhile,
                Holder holder) {
    const FileVersion version = versionOf(file);
    {
      const std::lock_guard lock(mutex_);
      if (const LutHandle held = share(fileName, version, unchangedWhile, holder)) return held;
    }
    std::optional<Lut3D> table = parseCubeFile(file);
    if (!table) return 0;
    // Declared before the lock, so that a table that turns out to be registered already is freed outside it.
    auto lut = std::make_shared<LoadedLut>(LoadedLut{0, fileName, std::move(*table)});
    const std::lock_guard lock(mutex_);
    if (const LutHandle held = share(fileName, version, unchangedWhile, holder)) return held;
    lut->handle = nextHandle_++;
    Record& record = records_[lut->handle];
    record.lut = lut;
    record.version = version;
    record.unchangedWhile = unchangedWhile;
    record.references(holder) = 1;
    return lut->handle;
  }

  // Another reference of the holder's to a table that is registered, or 0.
  LutHandle holdAgain(LutHandle handle, Holder holder) {
    const std::lock_guard lock(mutex_);
    const auto found = records_.find(handle);
    if (found == records_.end()) return 0;
    ++found->second.references(holder);
    return handle;
  }

  std::shared_ptr<const LoadedLut> find(LutHandle handle) {
    if (handle == 0) return nullptr;
    const std::lock_guard lock(mutex_);
    const auto found = records_.find(handle);
    return found == records_.end() ? nullptr : found->second.lut;
  }

  void release(LutHandle handle, Holder holder) {
    std::shared_ptr<const LoadedLut> last;  // Freed once the lock is given back.
    const std::lock_guard lock(mutex_);
    const auto found = records_.find(handle);
    if (found == records_.end()) return;
    Record& record = found->second;
    if (record.references(holder) == 0) return;
    --record.references(holder);
    if (record.hostLoads > 0 || record.holds > 0) return;
    last = std::move(record.lut);
    records_.erase(found);
  }

 private:
  struct Record {
    uint64_t& references(Holder holder) { return holder == Holder::Host ? hostLoads : holds; }

    std::shared_ptr<const LoadedLut> lut;
    FileVersion version{};
    // The state of the file on disk at the latest read of this text, if that read tells later edits.
    std::optional<DiskIdentity> unchangedWhile;
    uint64_t hostLoads = 0;
    uint64_t holds = 0;
  };

  // With mutex_ held. Any version of a file that is still registered keeps its handle: a file edited and then edited
  // back is the table that it was, so a clip that reads its look after each edit holds one table a version. The file
  // is known by its state at this read from then on.
  LutHandle share(const std::string& fileName, const FileVersion& version,
                  const std::optional<DiskIdentity>& unchangedWhile, Holder holder) {
    for (auto& [handle, record] : records_) {
      if (record.version != version || record.lut->fileName != fileName) continue;
      ++record.references(holder);
      record.unchangedWhile = unchangedWhile;
      return handle;
    }
    return 0;
  }

  ProcessMutex mutex_{LockRank::kLuts};
  std::map<LutHandle, Record> records_;
  LutHandle nextHandle_ = 1;
};

LutRegistry registry;

struct Search {
  LutHandle handle = 0;  // of the first file that opens, or 0 if that one is malformed or none opens
  bool sawUnreadableFile = false;
  bool sawMalformedFile = false;
};

// Goes past files that are missing, that this user may not open (another user's folder, named by a sidecar that came
// from elsewhere) or that are too large, and past those that are there but cannot be read. A table is named by the
// file that was read, which on disk is its absolute path, so that the name finds the file from any current folder.
// A file on disk that is as it was at a read of a table's text gives that table unread.
Search loadFirstThatOpens(const std::vector<std::string>& candidates, Holder holder,
                          const std::shared_ptr<const LoadedLut>& readThisOpen = nullptr) {
  Search search;
  for (const std::string& candidate : candidates) {
    if (readThisOpen && candidate == readThisOpen->fileName)
      if (const LutHandle again = registry.holdAgain(readThisOpen->handle, holder)) {
        search.handle = again;
        break;
      }
    const int64_t readStart = now();
    FileHandle opened = openToRead(candidate);
    const std::optional<DiskIdentity> identity = opened.diskIdentity();
    if (identity)
      if (const LutHandle known = registry.shareUnchanged(opened.name(), *identity, holder)) {
        search.handle = known;
        break;
      }
    TextFile file;
    const TextFile::LoadResult result = file.load(opened);
    opened.close();  // before the text is digested and parsed
    if (result == TextFile::LoadResult::Loaded) {
      const bool tells = identity && tellsLaterEdits(*identity, readStart);
      search.handle = registry.add(file, file.name(), tells ? identity : std::nullopt, holder);
      search.sawMalformedFile = search.handle == 0;
      break;
    }
    search.sawUnreadableFile |= result == TextFile::LoadResult::Unreadable;
  }
  return search;
}

// A host's: the path if it names a folder, then its file name beside `basePath`, then the file name alone. A
// sidecar's takes a relative path from the sidecar's folder, and leaves the current folder out, which has nothing to
// do with the sidecar.
enum class Searcher { Host, Sidecar };

std::vector<std::string> searchOrder(std::string_view path, std::string_view basePath, Searcher searcher) {
  std::vector<std::string> candidates;
  if (searcher == Searcher::Sidecar) {
    candidates.push_back(path.starts_with('/') ? std::string(path) : directoryPart(basePath).append(path));
    if (const std::string fileName = safeFileName(path); !fileName.empty())
      if (std::string beside = siblingPath(basePath, fileName); beside != candidates.front())
        candidates.push_back(std::move(beside));
    return candidates;
  }
  if (!directoryPart(path).empty()) candidates.emplace_back(path);
  if (!directoryPart(basePath).empty()) candidates.push_back(siblingPath(basePath, path));
  candidates.push_back(fileNamePart(path));
  return candidates;
}

}  // namespace

LutHandle loadCubeLut(std::string_view path, std::string_view basePath) {
  return loadFirstThatOpens(searchOrder(path, basePath, Searcher::Host), Holder::Host).handle;
}

std::shared_ptr<const LoadedLut> findLoadedLut(LutHandle handle) { return registry.find(handle); }

void releaseLoadedLut(LutHandle handle) { registry.release(handle, Holder::Host); }

HeldLut& HeldLut::operator=(HeldLut&& other) noexcept {
  HeldLut old(std::exchange(handle_, std::exchange(other.handle_, 0)), false, false);
  sawUnreadableFile_ = std::exchange(other.sawUnreadableFile_, false);
  sawMalformedFile_ = std::exchange(other.sawMalformedFile_, false);
  return *this;
}

HeldLut::~HeldLut() {
  if (handle_) registry.release(handle_, Holder::Library);
}

HeldLut holdCubeLut(std::string_view name, std::string_view basePath) {
  const std::string fileName = safeFileName(name);
  if (fileName.empty()) return HeldLut();
  const Search search = loadFirstThatOpens({siblingPath(basePath, fileName)}, Holder::Library);
  return HeldLut(search.handle, search.sawUnreadableFile, search.sawMalformedFile);
}

HeldLut holdLookLut(std::string_view path, std::string_view sidecarPath, LutHandle readThisOpen) {
  const std::vector<std::string> candidates = searchOrder(path, sidecarPath, Searcher::Sidecar);
  const std::shared_ptr<const LoadedLut> readBefore = registry.find(readThisOpen);
  Search search = loadFirstThatOpens(candidates, Holder::Library, readBefore);
  // A read that failed once, as one through a host's interface may, is tried again before the look goes without.
  if (search.handle == 0 && search.sawUnreadableFile)
    search = loadFirstThatOpens(candidates, Holder::Library, readBefore);
  return HeldLut(search.handle, search.sawUnreadableFile, search.sawMalformedFile);
}

}  // namespace k7z
