/*
 * Keeps each file as a map from page number to page, and serves both the IoInterface calls and the
 * tests' direct access from it. File::store and File::load do the copying for both and split a
 * range at page borders. open hands out a numbered handle, by which size, read and write find the
 * file and its path. These three count themselves even when a setting makes them fail. One mutex
 * guards the maps, and the methods that lock it must not call each other while holding it.
 */
#include "support/memory_files.h"

#include <algorithm>
#include <cstring>

namespace k7z::test {
namespace {

constexpr uint64_t kPage = 65536;

// Calls visit(page number, offset in the page, piece) for the pieces of `bytes` placed at `offset`.
template <class Byte, class Visit>
void forEachPage(uint64_t offset, std::span<Byte> bytes, Visit visit) {
  while (!bytes.empty()) {
    // Only the first piece can start inside a page: 10 bytes at offset 65530 become 6 at the end
    // of page 0 and 4 at the start of page 1.
    const std::span<Byte> piece = bytes.first(std::min<uint64_t>(bytes.size(), kPage - offset % kPage));
    visit(offset / kPage, offset % kPage, piece);
    offset += piece.size();
    bytes = bytes.subspan(piece.size());
  }
}

// The piece may not be longer than a page, which forEachPage ensures.
bool isAllZero(std::span<const uint8_t> piece) {
  static const Bytes zeros(kPage);
  return std::memcmp(piece.data(), zeros.data(), piece.size()) == 0;
}

}  // namespace

void MemoryFiles::File::store(uint64_t offset, std::span<const uint8_t> bytes) {
  // The size grows even if no page is stored, so that zeros at the end still count.
  size = std::max(size, offset + bytes.size());
  forEachPage(offset, bytes, [&](uint64_t page, uint64_t start, std::span<const uint8_t> piece) {
    // Zeros may be dropped only where there is no page yet; in an existing page they have to
    // replace the old bytes.
    if (!pages.contains(page) && isAllZero(piece)) return;
    std::ranges::copy(piece, pages.try_emplace(page, kPage).first->second.data() + start);
  });
}

void MemoryFiles::File::load(uint64_t offset, std::span<uint8_t> bytes) const {
  forEachPage(offset, bytes, [&](uint64_t page, uint64_t start, std::span<uint8_t> piece) {
    if (const auto found = pages.find(page); found != pages.end()) {
      std::memcpy(piece.data(), found->second.data() + start, piece.size());
    } else {
      std::memset(piece.data(), 0, piece.size());
    }
  });
}

void MemoryFiles::put(const std::string& path, std::span<const uint8_t> bytes) {
  const std::lock_guard lock(mutex_);
  (files_[path] = {}).store(0, bytes);
}

void MemoryFiles::putAt(const std::string& path, uint64_t offset, std::span<const uint8_t> bytes) {
  const std::lock_guard lock(mutex_);
  files_[path].store(offset, bytes);
}

// sizeOf and getAt each take the lock, which is not recursive, so it cannot be held here across
// the two.
Bytes MemoryFiles::get(const std::string& path) const { return getAt(path, 0, sizeOf(path)); }

Bytes MemoryFiles::getAt(const std::string& path, uint64_t offset, uint64_t length) const {
  const std::lock_guard lock(mutex_);
  Bytes bytes(length);
  files_.at(path).load(offset, bytes);
  return bytes;
}

uint64_t MemoryFiles::sizeOf(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  return files_.at(path).size;
}

std::vector<std::string> MemoryFiles::paths() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [path, file] : files_) names.push_back(path);
  return names;
}

void MemoryFiles::remove(const std::string& path) {
  const std::lock_guard lock(mutex_);
  files_.erase(path);
}

size_t MemoryFiles::openFileCount() const {
  const std::lock_guard lock(mutex_);
  return openFiles_.size();
}

uint64_t MemoryFiles::open(const char* path, uint32_t mode) {
  const std::lock_guard lock(mutex_);
  if (refusesOpen && refusesOpen(path, mode)) return K7Z_IO_FAILED;
  if (!files_.contains(path)) {
    if (declineUnknownPaths) return K7Z_IO_NOT_HANDLED;
    if (mode == IO_MODE_READ) return K7Z_IO_FAILED;
  }
  File& file = files_[path];
  if (mode == IO_MODE_WRITE) file = {};
  // A std::map does not move its entries, so the pointer holds while other files are added; only
  // removing this file would leave it dangling.
  openFiles_[++lastHandle_] = &file;
  openPaths_[lastHandle_] = path;
  return lastHandle_;
}

uint64_t MemoryFiles::size(uint64_t handle) {
  const std::lock_guard lock(mutex_);
  return sizes++ == failingSize ? 0 : openFiles_.at(handle)->size;
}

void MemoryFiles::close(uint64_t handle) {
  const std::lock_guard lock(mutex_);
  openFiles_.erase(handle);
  openPaths_.erase(handle);
}

ApiBool MemoryFiles::read(void* buffer, uint64_t length, uint64_t offset, uint64_t handle) {
  // Called before the lock is taken, so the callback may use this object's locking methods.
  if (onRead) onRead({static_cast<const uint8_t*>(buffer), length});
  const std::lock_guard lock(mutex_);
  const File& file = *openFiles_.at(handle);
  // Comparing the offset first keeps the subtraction from wrapping. In a file of 10 bytes, 3 bytes
  // at offset 8 fail, as only 2 are left.
  if (reads++ == failingRead || offset > file.size || length > file.size - offset) return false;
  if (readFails && readFails(openPaths_.at(handle), offset, length)) return false;
  bytesRead += length;
  file.load(offset, {static_cast<uint8_t*>(buffer), length});
  return true;
}

ApiBool MemoryFiles::write(const void* buffer, uint64_t length, uint64_t handle) {
  const std::lock_guard lock(mutex_);
  File& file = *openFiles_.at(handle);
  // Without a failingWrite the first comparison is false, and UINT64_MAX keeps the second from
  // being true.
  const bool fails = writes == failingWrite || (laterWritesFail && writes > failingWrite.value_or(UINT64_MAX)) ||
                     (writeFails && writeFails(openPaths_.at(handle), file.size, length));
  ++writes;
  const uint64_t stored = !fails ? length : shortWrites ? length / 2 : 0;
  file.store(file.size, {static_cast<const uint8_t*>(buffer), stored});
  return !fails;
}

}  // namespace k7z::test
