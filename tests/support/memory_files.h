#pragma once

#include <k7z/io.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "support/test_data.h"

namespace k7z::test {

// A host's IoInterface over files in memory, which counts what is asked of it and can be made to fail.
// Files are sparse: pages of zeros take no room, so a file may be many gigabytes long.
class MemoryFiles final : public IoInterface {
 public:
  void put(const std::string& path, std::span<const uint8_t> bytes);
  // Writes into the file, creating or extending it.
  void putAt(const std::string& path, uint64_t offset, std::span<const uint8_t> bytes);
  Bytes get(const std::string& path) const;
  Bytes getAt(const std::string& path, uint64_t offset, uint64_t length) const;
  uint64_t sizeOf(const std::string& path) const;
  std::vector<std::string> paths() const;
  // Of a file that is not open.
  void remove(const std::string& path);
  size_t openFileCount() const;

  // Leaves to the library every path that is not held here, instead of failing reads and creating files.
  bool declineUnknownPaths = false;
  // The read, size query or write with this number, counted from 0 by `reads`, `sizes` and `writes`, fails. A size
  // query that fails answers 0, as a host does that cannot learn the size.
  std::optional<uint64_t> failingRead;
  std::optional<uint64_t> failingSize;
  std::optional<uint64_t> failingWrite;
  // So do all writes after it, as on a full disk; and with `shortWrites` a failing write stores half of its bytes.
  bool laterWritesFail = false;
  bool shortWrites = false;
  // An open for which this answers true fails, as one of a file that the host will not give out.
  std::function<bool(const std::string& path, uint32_t mode)> refusesOpen;
  // So does each read, and each write (at the end of the file), for which these answer true. They are called with the
  // files locked.
  std::function<bool(const std::string& path, uint64_t offset, uint64_t length)> readFails;
  std::function<bool(const std::string& path, uint64_t offset, uint64_t length)> writeFails;
  // Is shown the memory that each read is about to fill.
  std::function<void(std::span<const uint8_t> destination)> onRead;

  uint64_t reads = 0;
  uint64_t sizes = 0;
  uint64_t writes = 0;
  uint64_t bytesRead = 0;

  uint64_t open(const char* path, uint32_t mode) override;
  uint64_t size(uint64_t handle) override;
  void close(uint64_t handle) override;
  ApiBool read(void* buffer, uint64_t length, uint64_t offset, uint64_t handle) override;
  ApiBool write(const void* buffer, uint64_t length, uint64_t handle) override;
  ApiBool makeDirectory(const char*) override { return !declineUnknownPaths; }

 private:
  struct File {
    void store(uint64_t offset, std::span<const uint8_t> bytes);
    void load(uint64_t offset, std::span<uint8_t> bytes) const;

    std::map<uint64_t, Bytes> pages;
    uint64_t size = 0;
  };

  mutable std::mutex mutex_;
  std::map<std::string, File> files_;
  std::map<uint64_t, File*> openFiles_;
  std::map<uint64_t, std::string> openPaths_;
  uint64_t lastHandle_ = 0;
};

}  // namespace k7z::test
