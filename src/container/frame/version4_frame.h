#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "container/frame/video_frame.h"

namespace k7z {

class FieldWriter;

// The scrambled header that a version-4 frame has in place of a JPEG 2000 main header. The tile-parts follow it.
class Version4Header {
 public:
  // The key that the scrambling starts with. Frames that were scrambled with another do not decode.
  static constexpr uint8_t kScramblingSeed = 0x5A;
  static constexpr size_t kSize = 189;

  // Nothing if the frame is too short for it or its flags are not valid.
  static std::optional<Version4Header> parse(const VideoFrame& frame);

  uint16_t blackLevel() const;

  // Writes a whole code-stream into the frame's `codestreamBuffer` and answers its length. Nothing if a tile-part is
  // malformed. Throws BufferUnderrun if the buffer is too small.
  std::optional<size_t> buildCodestream(const VideoFrame& frame, uint32_t outputLevel) const;

 private:
  // Each is a field of two bits with two valid values.
  int progressionField() const;
  int tilingField() const;
  int kernelField() const;

  size_t tilePartCount() const { return large_ ? 8 : 4; }
  size_t tilePartLength(size_t part) const;
  void writeMainHeader(FieldWriter& out, const VideoFrame& frame, uint32_t outputLevel) const;

  std::array<uint8_t, kSize> bytes_{};  // unscrambled
  bool large_ = false;                  // the picture has two tiles
};

}  // namespace k7z
