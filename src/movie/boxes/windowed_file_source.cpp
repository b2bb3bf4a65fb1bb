/*
 * Serves small reads of a file from one buffer in memory. seek and skipTo only set the position;
 * read calls fillWindow, which reuses the buffered bytes if they cover the request and otherwise
 * refills from the position through readAt. The position never exceeds the file's length, and the
 * clamp in skipTo and the subtraction in fillWindow rely on that.
 */
#include "movie/boxes/windowed_file_source.h"

#include <algorithm>
#include <optional>

#include "runtime/numbers.h"

namespace k7z {

bool WindowedFileSource::open(const std::string& path) {
  close();
  file_ = useHostIo_ ? openToRead(path, IoRoute::HostOnly) : FileHandle();
  if (file_.state() == FileState::Missing) {
    useHostIo_ = false;
    file_ = openToRead(path, IoRoute::StandardOnly);
  }
  fileLength_ = file_.sizeWhenOpened().value_or(0);
  if (fileLength_ > 0) {
    window_.reserve(kWindowSize);
    return true;
  }
  // Asked before close, which gives up the handle and resets readFailed_; for the same reason the
  // flag is set only afterwards.
  const bool failed = file_.existsButFailed();
  close();
  readFailed_ = failed;
  return false;
}

void WindowedFileSource::close() {
  file_.close();
  window_.clear();
  fileLength_ = position_ = windowStart_ = 0;
  readAhead_ = kWindowSize;
  readFailed_ = false;
}

bool WindowedFileSource::seek(uint64_t offset) {
  if (!file_ || offset > fileLength_) return false;
  position_ = offset;
  return true;
}

void WindowedFileSource::skipTo(uint64_t offset) { position_ = std::clamp(offset, position_, fileLength_); }

const uint8_t* WindowedFileSource::read(size_t size) {
  if (!fillWindow(size)) return nullptr;
  const uint8_t* bytes = window_.data() + (position_ - windowStart_);
  position_ += size;
  return bytes;
}

bool WindowedFileSource::readAt(std::span<uint8_t> destination, uint64_t offset) {
  if (!file_ || !fitsWithin(offset, destination.size(), fileLength_)) return false;
  if (destination.empty() || file_.readAt(destination, offset)) return true;
  readFailed_ = true;
  return false;
}

void WindowedFileSource::setReadAhead(uint64_t size) { readAhead_ = std::min<uint64_t>(size, kWindowSize); }

bool WindowedFileSource::fillWindow(size_t need) {
  if (!file_) return false;
  const uint64_t left = fileLength_ - position_;
  if (need > kWindowSize || need > left) return false;
  if (position_ >= windowStart_ && position_ + need <= windowStart_ + window_.size()) return true;

  windowStart_ = position_;
  // Takes the larger of need and read-ahead, cut to what is left: an 8-byte read 100 bytes before
  // the end fetches 100.
  window_.resize(std::min<uint64_t>(std::max(need, readAhead_), left));
  if (readAt(window_, windowStart_)) return true;
  // After a failed read the buffer may not hold the file's bytes, so a later read must not find
  // them in range.
  window_.clear();
  return false;
}

}  // namespace k7z
