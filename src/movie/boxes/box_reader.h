#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "movie/boxes/windowed_file_source.h"

namespace k7z {

// A box is shorter than its fields, or the file cannot deliver them.
struct MP4StreamException : std::exception {
  const char* what() const noexcept override { return "damaged movie box"; }
};

// Reads big-endian fields from the file's position up to a given end, and throws MP4StreamException rather than pass
// that end or the file's. Readers over one file share its position.
class BoxReader {
 public:
  BoxReader(WindowedFileSource& file, uint64_t end, unsigned depth = 0);

  WindowedFileSource& file() const { return file_; }
  // How many boxes enclose the one being read.
  unsigned depth() const { return depth_; }
  uint64_t tell() const { return file_.tell(); }
  uint64_t remaining() const { return tell() < end_ ? end_ - tell() : 0; }

  uint8_t readU8() { return static_cast<uint8_t>(readUnsigned(1)); }
  uint16_t readU16() { return static_cast<uint16_t>(readUnsigned(2)); }
  uint32_t readU24() { return static_cast<uint32_t>(readUnsigned(3)); }
  uint32_t readU32() { return static_cast<uint32_t>(readUnsigned(4)); }
  uint64_t readU64() { return readUnsigned(8); }
  uint64_t readU32Or64(bool wide) { return readUnsigned(wide ? 8 : 4); }
  float readF32() { return std::bit_cast<float>(readU32()); }
  double readF64() { return std::bit_cast<double>(readU64()); }

  // An integer or a float, as wide as its type.
  template <typename T>
  T read() {
    if constexpr (std::is_same_v<T, float>) {
      return readF32();
    } else {
      return static_cast<T>(readUnsigned(sizeof(T)));
    }
  }

  template <typename T, size_t N>
  std::array<T, N> readArray() {
    std::array<T, N> values;
    for (T& value : values) value = read<T>();
    return values;
  }

  // `count` entries of `entrySize` bytes each. Nothing is allocated for a count that cannot fit.
  template <typename ReadEntry>
  auto readEntries(uint64_t count, size_t entrySize, ReadEntry readEntry) {
    if (count > remaining() / entrySize) throw MP4StreamException();
    std::vector<decltype(readEntry())> entries(count);
    for (auto& entry : entries) entry = readEntry();
    return entries;
  }

  // A 32-bit count, then that many entries.
  template <typename ReadEntry>
  auto readTable(size_t entrySize, ReadEntry readEntry) {
    return readEntries(readU32(), entrySize, readEntry);
  }

  // At most one window of the file. The bytes are valid until the next read.
  std::span<const uint8_t> view(uint64_t size);
  std::vector<uint8_t> readBytes(uint64_t size);
  // Consumes `size` bytes and keeps those before the first zero.
  std::string readText(uint64_t size);
  // Three letters packed into 16 bits (ISO 639-2/T).
  std::string readLanguage();

  void skip(uint64_t size);
  void skipRest() { file_.skipTo(end_); }
  void require(uint64_t size) const;
  // A reader of the next `size` bytes alone, which must all be there.
  BoxReader section(uint64_t size) const;

 private:
  uint64_t readUnsigned(size_t size);

  WindowedFileSource& file_;
  uint64_t end_;
  unsigned depth_;
};

}  // namespace k7z
