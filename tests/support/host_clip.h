// What a host's own thin wrappers around the exports would be. Using them needs the shared library.
#pragma once

#include <k7z/k7z.h>

#include <array>
#include <memory>
#include <string>

#include "support/test_data.h"

namespace k7z::test {

// Runs the three phases for a host with these HostOptions. True if all succeed.
bool shakeHands(uint32_t options = 0);

template <auto destroy>
struct HandleDeleter {
  void operator()(auto* handle) const { destroy(handle); }
};

// Owns a handle, and passes for it.
template <class Handle, auto destroy>
struct Owned : std::unique_ptr<Handle, HandleDeleter<destroy>> {
  explicit Owned(Handle* handle) : std::unique_ptr<Handle, HandleDeleter<destroy>>(handle) {}
  operator Handle*() const { return this->get(); }
};

struct HostClip : Owned<ClipHandle, K7Z_AAA> {
  explicit HostClip(const std::string& path) : Owned(K7Z_AAC(path.c_str())) {}

  std::string text(const char* key) const;
  // As shot, with the sidecar's look.
  ClipProcessingRecord settings() const;
};

struct HostStore : Owned<MetadataStoreHandle, K7Z_BAA> {
  HostStore() : Owned(K7Z_BAB()) {}

  std::string text(const char* key) const;
};

inline constexpr DecodeMode kDecodeModes[] = {DECODE_FULL_RES_PREMIUM, DECODE_HALF_RES_PREMIUM,
                                              DECODE_HALF_RES_GOOD,    DECODE_QUARTER_RES_GOOD,
                                              DECODE_EIGHTH_RES_GOOD,  DECODE_SIXTEENTH_RES_GOOD};
inline constexpr OutputPixelType kPixelTypes[] = {PIXEL_BGR8,
                                                  PIXEL_BGRA8,
                                                  PIXEL_BGRA8_BOTTOM_UP,
                                                  PIXEL_BGRA_FLOAT_BOTTOM_UP,
                                                  PIXEL_RGB10_PACKED,
                                                  PIXEL_RGB16,
                                                  PIXEL_RGB16_BOTTOM_UP,
                                                  PIXEL_RGB16_PLANAR,
                                                  PIXEL_RGB_HALF,
                                                  PIXEL_RGB_HALF_BOTTOM_UP,
                                                  PIXEL_RGB_HALF_ACES};

// The four characters, for messages.
std::string nameOfCode(uint32_t code);

using Rgb = std::array<double, 3>;

// A host's buffer of exactly the size that a decode needs, and a reader for every pixel type.
struct Picture {
  Picture(uint32_t fullWidth, uint32_t fullHeight, DecodeMode decodeMode, OutputPixelType pixelType);
  Picture(ClipHandle* clip, DecodeMode decodeMode, OutputPixelType pixelType)
      : Picture(K7Z_AAV(clip), K7Z_AAW(clip), decodeMode, pixelType) {}

  FrameDecodeRequest request(ClipProcessingRecord* settings = nullptr);
  ApiStatus decode(ClipHandle* clip, uint64_t frame = 0, ClipProcessingRecord* settings = nullptr);

  // y counts from the top, whatever the row order. Integers are scaled to 0..1.
  Rgb at(size_t x, size_t y) const;
  // The mean of the middle half of one cell, when the picture is cut into `columns` x `rows` cells.
  Rgb patch(size_t column, size_t row, size_t columns, size_t rows) const;

  DecodeMode mode;
  OutputPixelType type;
  size_t width;
  size_t height;
  Bytes bytes;
};

}  // namespace k7z::test
