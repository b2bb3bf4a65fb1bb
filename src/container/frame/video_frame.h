#pragma once

#include <k7z/clip.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace k7z {

// Whatever a decode allocates follows from the size of its frame, so each size that a file states is held to this.
constexpr bool isSupportedFrameSize(uint64_t width, uint64_t height) {
  return width <= K7Z_MAX_FRAME_SIDE && height <= K7Z_MAX_FRAME_SIDE;
}

// What follows a frame's parameter block. Usually all of it is in memory. A frame that is being read from a file has
// only its beginning there, and the compressed picture goes from the file straight to its place in the codec input.
struct FrameData {
  // False if the range does not lie within the frame or cannot be read.
  bool copyTo(size_t offset, std::span<uint8_t> out) const;

  std::span<const uint8_t> loaded;
  size_t size = 0;
  std::function<bool(size_t offset, std::span<uint8_t> out)> fetch;  // for bytes beyond `loaded`
};

// A parsed video-frame atom. It points into the bytes that it was parsed from.
struct VideoFrame {
  // `payload` is the atom without its 8-byte head. Nothing if it is cut short, or of a version that cannot be decoded.
  static std::optional<VideoFrame> fromBuffer(std::span<const uint8_t> payload);
  // How much of a payload that begins with `start` must be in memory; the rest may be left to `FrameData::fetch`.
  // The answer may exceed the payload's size.
  static size_t headSize(std::span<const uint8_t> start);

  uint16_t version() const { return static_cast<uint16_t>(versionMajor << 8 | versionMinor); }
  // A `codestreamBuffer` of this size holds the codec input of any sound frame at output level 0.
  size_t codecInputCapacity() const { return data.size + 1024; }
  std::span<const uint8_t> codestream() const { return codestreamBuffer.first(codestreamLength); }

  uint64_t timestamp = 0;
  uint64_t frameNumber = 0;
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint16_t kind = 0;   // kHeaderKindZ1 before version 5, then the camera model code
  uint32_t width = 0;  // 0 before version 4, until the payload is decoded
  uint32_t height = 0;
  uint8_t flags = 0;  // see VideoFlags
  std::array<uint8_t, 16> clipId{};
  std::span<const uint8_t> paramBlock;  // tagged items; before version 4 they lie in `data` instead
  FrameData data;

  // The caller says where the codec input goes; `FrameVisitor` says how long it is.
  std::span<uint8_t> codestreamBuffer;
  size_t codestreamLength = 0;
};

}  // namespace k7z
