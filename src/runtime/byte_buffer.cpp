/*
 * Gives sequential access to bytes that a buffer either owns or merely wraps. Owned storage marks
 * a buffer as writable; reads go through the window, which covers both kinds.
 */
#include "runtime/byte_buffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace k7z {

ByteBuffer::ByteBuffer(size_t length) : storage_(static_cast<uint8_t*>(allocatePageAligned(length))) {
  // A failed allocation leaves the window empty instead of throwing, so callers can tell by the
  // length.
  if (storage_) window_ = {storage_.get(), length};
}

ByteBuffer ByteBuffer::wrap(ByteSpan bytes) {
  ByteBuffer buffer;
  buffer.window_ = bytes;
  return buffer;
}

ByteBuffer ByteBuffer::wrap(const void* bytes, size_t length) {
  return wrap({static_cast<const uint8_t*>(bytes), bytes ? length : 0});
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  storage_ = std::move(other.storage_);
  // The window still points at the same memory after the storage moves, and the source is left
  // empty.
  window_ = std::exchange(other.window_, {});
  position_ = std::exchange(other.position_, 0);
  return *this;
}

MutableByteSpan ByteBuffer::writableBytes() {
  if (!storage_) return {};
  return {storage_.get(), window_.size()};
}

float ByteBuffer::readFloat(bool flushTiny) {
  const auto value = std::bit_cast<float>(readUInt32());
  return flushTiny && value != 0 && std::abs(value) < 1e-5f ? 0.0f : value;
}

void ByteBuffer::readBytes(MutableByteSpan destination) {
  std::ranges::copy(readSpan(destination.size()), destination.begin());
}

// One byte of the capacity is set aside for a terminator: 8 takes up to 7 bytes, while 0 and 1
// take none.
std::string ByteBuffer::readString(size_t capacity) {
  const ByteSpan text = readSpan(std::min(length(), std::max<size_t>(capacity, 1) - 1));
  return {text.begin(), std::ranges::find(text, 0)};
}

void ByteBuffer::writeFloat(float value) {
  if (!storage_) throwUnderrun();
  // The position moves first, so the value goes just behind it: from position 4 it fills bytes 4
  // to 7.
  skip(sizeof value);
  writeBigEndian32(&writableBytes()[position_ - sizeof value], std::bit_cast<uint32_t>(value));
}

void ByteBuffer::seek(size_t position) {
  // The end itself is a valid position.
  if (position > length()) throwUnderrun();
  position_ = position;
}

void ByteBuffer::throwUnderrun() { throw BufferUnderrun(); }

}  // namespace k7z
