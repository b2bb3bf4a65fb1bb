// What a DecodeMode means to the asynchronous decoders.
#pragma once

#include <k7z/decode.h>

#include <cstdint>

namespace k7z {

struct AsyncMode {
  // Null for an unknown code.
  static const AsyncMode* of(uint32_t code);

  // Of the 16-bit planes of one exposure, for a picture of that full size. Far beyond any container it saturates.
  uint64_t planeBytes(uint32_t width, uint32_t height) const;

  uint32_t code;
  uint32_t recordedCode;  // As the container names it.
  int planeShift;         // From the full size to that of a plane.
  uint32_t planeCount;
  uint32_t gpuReadLevel;  // An output level of FrameVisitor.
  bool takesBothExposures;
};

}  // namespace k7z
