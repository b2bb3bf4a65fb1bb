/*
 * Reads and writes files through a handle that can be given up and reopened, and copies one file
 * to another in chunks. The path kept by an open for reading decides whether a handle may be
 * released and can be opened again, while size and position outlive the release, so reading
 * resumes where it stopped.
 */
#include "runtime/binary_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr size_t kCopyChunkSize = 65536;

}  // namespace

// The texts are compared too, because a host's files need not exist on any disk.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ignored;
  return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, ignored);
}

bool BinaryFile::openForReading(const std::string& path) {
  // Clears the state of the file before, so a failed open leaves an empty path and a size of 0.
  close();
  handle_ = openToRead(path);
  if (!handle_) return false;
  readPath_ = handle_.name();
  size_ = *handle_.sizeWhenOpened();
  servedByHost_ = handle_.servedByHost();
  return true;
}

bool BinaryFile::openForWriting(const std::string& path) {
  close();
  handle_ = openFile(path, IO_MODE_WRITE);
  return static_cast<bool>(handle_);
}

bool BinaryFile::close() {
  readPath_.clear();
  size_ = 0;
  position_ = 0;
  readFailed_ = false;
  servedByHost_ = false;
  return handle_.close();
}

void BinaryFile::releaseHandle() {
  // A file being written has no path here and keeps its handle, since reopen could not restore it.
  if (!readPath_.empty()) handle_.close();
}

bool BinaryFile::reopen() {
  if (!handle_ && !readPath_.empty()) handle_ = openToRead(readPath_);
  return static_cast<bool>(handle_);
}

bool BinaryFile::seek(uint64_t offset) {
  if (offset >= size_) return false;
  position_ = offset;
  return true;
}

bool BinaryFile::read(MutableByteSpan destination) {
  if (!reopen()) {
    readFailed_ = true;
    return false;
  }
  if (!handle_.readAt(destination, position_)) {
    // Only a range within the known size counts as a fault, and once set the flag stays until
    // close.
    readFailed_ = readFailed_ || fitsWithin(position_, destination.size(), size_);
    return false;
  }
  position_ += destination.size();
  return true;
}

bool BinaryFile::append(ByteSpan bytes) {
  if (!handle_.write(bytes)) return false;
  size_ += bytes.size();
  position_ = size_;
  return true;
}

bool copyFile(const std::string& sourcePath, const std::string& destinationPath) {
  BinaryFile source;
  if (!source.openForReading(sourcePath) || source.size() == 0) return false;
  // Must come before the open for writing, which would otherwise act on the source itself.
  if (isSameFile(sourcePath, destinationPath)) return true;

  BinaryFile destination;
  if (!destination.openForWriting(destinationPath)) return false;
  std::vector<uint8_t> buffer(kCopyChunkSize);
  while (source.position() < source.size()) {
    // The last chunk is cut to what remains: 70000 bytes are copied as 65536 and then 4464.
    const MutableByteSpan chunk(buffer.data(), std::min<uint64_t>(buffer.size(), source.size() - source.position()));
    if (!source.read(chunk) || !destination.append(chunk)) return false;
  }
  // Closing reports lost writes, so its result decides whether the copy succeeded.
  return destination.close();
}

}  // namespace k7z
