#include "runtime/atom_cursor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/numbers.h"

namespace k7z {

bool AtomSource::readAt(MutableByteSpan destination, uint64_t position) const {
  if (destination.empty() || !fitsWithin(position, destination.size(), length_)) return false;
  if (window_ && destination.size() <= window_->bytes.length()) return readThroughWindow(destination, position);
  if (file_) return file_->readAt(destination, position);
  std::ranges::copy(bytes_.subspan(position, destination.size()), destination.begin());
  return true;
}

bool AtomSource::readThroughWindow(MutableByteSpan destination, uint64_t position) const {
  constexpr uint64_t kSmallestFetch = 4096;
  // Sound blocks need not fall evenly between frames, so a fetch past a large atom takes in as much as the reads after
  // any of the latest large atoms took.
  constexpr uint32_t kLargeAtomsRemembered = 8;

  Window& window = *window_;
  const bool pastLargeAtom = position >= window.readStart + window.largeAtom && position > window.readEnd;
  if (pastLargeAtom) {
    const uint64_t closeReads = window.readEnd > window.closeReadsStart ? window.readEnd - window.closeReadsStart : 0;
    if (closeReads >= window.closeReads || ++window.largeAtomsSinceLongest > kLargeAtomsRemembered) {
      window.closeReads = closeReads;
      window.largeAtomsSinceLongest = 0;
    }
    window.closeReadsStart = position;
  }
  if (position < window.start || position - window.start + destination.size() > window.length) {
    // Past a large atom only its head is read where large atoms follow each other, and otherwise the heads of the
    // small atoms between them too. After reads close together each fetch doubles, up to the window.
    window.fetchSize = pastLargeAtom
                           ? std::min<uint64_t>(window.closeReads, window.bytes.length())
                           : std::min<uint64_t>(std::max(2 * window.fetchSize, kSmallestFetch), window.bytes.length());
    window.start = position;
    window.length = std::min(std::max<uint64_t>(window.fetchSize, destination.size()), length_ - position);
    if (!file_->readAt(window.bytes.writableBytes().first(window.length), position)) {
      window.length = 0;
      return false;
    }
  }
  window.readStart = position;
  window.readEnd = position + destination.size();
  std::copy_n(window.bytes.bytes().begin() + static_cast<ptrdiff_t>(position - window.start), destination.size(),
              destination.begin());
  return true;
}

void AtomSource::readAhead(size_t size) {
  // Skipping at least this, a walk is better served by one more call for the next head than by reading the bytes in
  // between: about what a disk moves in the time of a system call, and what a host may move in the time of its call.
  constexpr uint64_t kLargeAtomOnDisk = 64 * 1024;
  constexpr uint64_t kLargeAtomThroughHost = 256 * 1024;

  if (!file_ || length_ == 0) return;
  auto window = std::make_shared<Window>();
  window->bytes = ByteBuffer(std::min<uint64_t>(size, length_));
  window->fetchSize = window->bytes.length();
  window->largeAtom = file_->servedByHost() ? kLargeAtomThroughHost : kLargeAtomOnDisk;
  if (window->bytes.length() != 0) window_ = std::move(window);
}

std::optional<ByteBuffer> AtomSource::bytesAt(uint64_t position, uint64_t size) const {
  if (size == 0 || !fitsWithin(position, size, length_)) return std::nullopt;
  if (!file_) return ByteBuffer::wrap(bytes_.subspan(position, size));
  ByteBuffer copy(size);
  if (!readAt(copy.writableBytes(), position)) return std::nullopt;
  return copy;
}

bool AtomCursor::next() {
  item_ = {};
  std::array<uint8_t, 8> head;
  if (!source_.readAt({head.data(), headSize_}, nextPosition_)) return false;
  const std::optional<Item> item = parseHead(head.data());
  if (!item) return false;

  item_ = *item;
  position_ = nextPosition_;
  const uint64_t available = source_.length() - position_;
  if (item_.size < item_.headSize || item_.size > available) item_.size = available;
  nextPosition_ += item_.size;
  return true;
}

bool AtomCursor::readAtomAt(uint64_t position, bool keep) {
  if (position > source_.length()) return false;
  const uint64_t resumeAt = std::exchange(nextPosition_, position);
  const bool found = next();
  if (!keep) nextPosition_ = resumeAt;
  return found;
}

uint64_t AtomCursor::readAtomFromEnd(uint64_t distance) {
  if (!fitsWithin(distance, headSize_, source_.length())) return 0;
  return readAtomAt(source_.length() - distance - headSize_, false) ? position_ + item_.size : 0;
}

void AtomCursor::alignTo(int exponent) {
  if (exponent < 1 || exponent > 30) return;
  nextPosition_ = std::min(roundUp(nextPosition_, uint64_t{1} << exponent), source_.length());
}

bool AtomCursor::isAtom(const AtomTemplate& expected) const {
  return currentType() == expected.type && !isFlagged() && payloadSize() == expected.size;
}

bool AtomCursor::isAtomAtLeast(const AtomTemplate& expected) const {
  return currentType() == expected.type && isAtLeast(expected.size);
}

bool AtomCursor::isAtomFamily(const AtomTemplate& expected) const {
  return currentType() >> 8 == expected.type >> 8 && isAtLeast(expected.size);
}

std::optional<ByteBuffer> AtomCursor::readPayload() const { return source_.bytesAt(payloadPosition(), payloadSize()); }

std::optional<AtomCursor::Item> K7ZAtomCursor::parseHead(const uint8_t* head) {
  constexpr uint32_t kFlag = 0x80000000;
  constexpr uint32_t kMarkedHeaderSizeWord = 0x01000144;  // Some writers set bit 24 in a 324-byte header.
  uint32_t sizeWord = readBigEndian32(head);
  const uint32_t type = readBigEndian32(head + 4);
  if (type == fourCC("ZAVV") || type == fourCC("ZAVA") || (type == fourCC("ZAV1") && sizeWord == kMarkedHeaderSizeWord))
    sizeWord &= 0xFFFFFF;
  return Item{.type = type, .headSize = 8, .size = sizeWord & ~kFlag, .flagged = (sizeWord & kFlag) != 0};
}

std::optional<AtomCursor::Item> Jp2BoxCursor::parseHead(const uint8_t* head) {
  return Item{.type = readBigEndian32(head + 4), .headSize = 8, .size = readBigEndian32(head)};
}

std::optional<AtomCursor::Item> TagCursor::parseHead(const uint8_t* head) {
  return Item{.type = readBigEndian16(head + 2), .headSize = 4, .size = readBigEndian16(head)};
}

std::optional<AtomCursor::Item> IsoBoxCursor::parseHead(const uint8_t* head) {
  Item box{.type = readBigEndian32(head + 4), .headSize = 8, .size = readBigEndian32(head)};
  if (box.size == 1) {
    std::array<uint8_t, 8> largeSize;
    if (!source().readAt(largeSize, nextPosition() + box.headSize)) return std::nullopt;
    box.headSize += largeSize.size();
    box.size = readBigEndian64(largeSize.data());
  }
  if (box.size < box.headSize) return std::nullopt;
  statedSize_ = box.size;
  return box;
}

}  // namespace k7z
