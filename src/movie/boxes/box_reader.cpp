/*
 * Field reads end in `view`, which checks the size against the bytes left before it asks the file
 * for them, so a field that does not fit throws without moving the position.
 */
#include "movie/boxes/box_reader.h"

#include <algorithm>

namespace k7z {

// A box that declares more than the file holds is cut at the file's end.
BoxReader::BoxReader(WindowedFileSource& file, uint64_t end, unsigned depth)
    : file_(file), end_(std::min(end, file.fileLength())), depth_(depth) {}

std::span<const uint8_t> BoxReader::view(uint64_t size) {
  require(size);
  const uint8_t* bytes = file_.read(size);
  if (!bytes) throw MP4StreamException();
  return {bytes, size};
}

std::vector<uint8_t> BoxReader::readBytes(uint64_t size) {
  const auto bytes = view(size);
  return {bytes.begin(), bytes.end()};
}

std::string BoxReader::readText(uint64_t size) {
  const auto bytes = view(size);
  return {bytes.begin(), std::find(bytes.begin(), bytes.end(), 0)};
}

std::string BoxReader::readLanguage() {
  const uint16_t packed = readU16();
  // Each letter is five bits above 0x60: 0x15C7 holds 5, 14 and 7, which gives "eng".
  const auto letter = [packed](int shift) { return static_cast<char>(0x60 + (packed >> shift & 0x1F)); };
  return {letter(10), letter(5), letter(0)};
}

void BoxReader::skip(uint64_t size) {
  require(size);
  file_.skipTo(tell() + size);
}

void BoxReader::require(uint64_t size) const {
  if (size > remaining()) throw MP4StreamException();
}

BoxReader BoxReader::section(uint64_t size) const {
  require(size);
  // Nothing is consumed here, but reads through the section move this reader too.
  return {file_, tell() + size, depth_};
}

uint64_t BoxReader::readUnsigned(size_t size) {
  uint64_t value = 0;
  for (const uint8_t byte : view(size)) value = value << 8 | byte;
  return value;
}

}  // namespace k7z
