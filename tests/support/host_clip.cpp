/*
 * Wraps the library's exports for tests: it runs the handshake, fetches text and settings through
 * objects that the library fills, and decodes frames into a buffer that can be read back. A
 * Picture sizes that buffer from the decode mode and pixel type, passes it on in a request, and
 * afterwards turns a pixel of any layout into red, green and blue doubles. Tests can thus compare
 * different layouts on one scale, by pixel or by averaged patch.
 */
#include "support/host_clip.h"

#include <cmath>
#include <cstring>

#include "support/host.h"

namespace k7z::test {
namespace {

// How far to shift each side of the full picture. The default serves both half-resolution modes. A
// shift of 3 turns 512 x 192 into 64 x 24.
int shiftOf(DecodeMode mode) {
  switch (mode) {
    case DECODE_FULL_RES_PREMIUM: return 0;
    case DECODE_QUARTER_RES_GOOD: return 2;
    case DECODE_EIGHTH_RES_GOOD: return 3;
    case DECODE_SIXTEENTH_RES_GOOD: return 4;
    default: return 1;
  }
}

size_t bytesPerPixel(OutputPixelType type) {
  switch (type) {
    case PIXEL_BGR8: return 3;
    case PIXEL_BGRA8:
    case PIXEL_BGRA8_BOTTOM_UP:
    case PIXEL_RGB10_PACKED: return 4;
    case PIXEL_BGRA_FLOAT_BOTTOM_UP: return 16;
    default: return 6;
  }
}

bool isBottomUp(OutputPixelType type) {
  return type == PIXEL_BGRA8_BOTTOM_UP || type == PIXEL_BGRA_FLOAT_BOTTOM_UP || type == PIXEL_RGB16_BOTTOM_UP ||
         type == PIXEL_RGB_HALF_BOTTOM_UP;
}

// The index counts elements of T from the start of the buffer, not pixels. Copying the bytes
// avoids a misaligned read.
template <class T>
T element(const Bytes& bytes, size_t index) {
  T value;
  std::memcpy(&value, &bytes[index * sizeof value], sizeof value);
  return value;
}

double valueOfHalf(uint16_t bits) {
  const int exponent = bits >> 10 & 31;
  // Exponent 0 has no implicit leading 1. For 0x3C00 the exponent is 15 and the fraction 0, so the
  // value is 1024 x 2^-10 = 1.
  const double magnitude =
      exponent == 0 ? std::ldexp(bits & 1023, -24) : std::ldexp(1024 + (bits & 1023), exponent - 25);
  return bits >> 15 ? -magnitude : magnitude;
}

}  // namespace

bool shakeHands(uint32_t options) {
  // Static, so that the host outlives the call; a later handshake changes the options of this same
  // object.
  static TestHost host;
  host.answers[HOST_QUERY_OPTIONS] = options;
  for (const uint32_t phase : {0, 1, 2})
    if (ZAV_LIB_INITIALIZE(phase, &host) != STATUS_OK) return false;
  return true;
}

std::string HostClip::text(const char* key) const {
  TextSink sink;
  K7Z_ABM(get(), key, &sink);
  return sink.text;
}

ClipProcessingRecord HostClip::settings() const {
  ClipProcessingRecord record{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof record};
  K7Z_AAN(get(), &record);
  return record;
}

std::string HostStore::text(const char* key) const {
  TextSink sink;
  K7Z_BAH(get(), key, &sink);
  return sink.text;
}

std::string nameOfCode(uint32_t code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
          static_cast<char>(code)};
}

// Members are initialised in the order of their declaration, so mode must come before the sizes,
// and the sizes before bytes.
Picture::Picture(uint32_t fullWidth, uint32_t fullHeight, DecodeMode decodeMode, OutputPixelType pixelType)
    : mode(decodeMode),
      type(pixelType),
      width(fullWidth >> shiftOf(mode)),
      height(fullHeight >> shiftOf(mode)),
      bytes(width * height * bytesPerPixel(type), 0xA5) {}

// The request points into bytes, so it holds only while this picture lives and bytes is not
// resized.
FrameDecodeRequest Picture::request(ClipProcessingRecord* settings) {
  return {.version = FRAME_DECODE_REQUEST_VERSION,
          .size = sizeof(FrameDecodeRequest),
          .decodeMode = mode,
          .pixelType = type,
          .outputBuffer = bytes.data(),
          .outputBufferSize = bytes.size(),
          .processing = settings};
}

ApiStatus Picture::decode(ClipHandle* clip, uint64_t frame, ClipProcessingRecord* settings) {
  const FrameDecodeRequest wanted = request(settings);
  return K7Z_AAI(clip, frame, &wanted);
}

Rgb Picture::at(size_t x, size_t y) const {
  const size_t pixel = (isBottomUp(type) ? height - 1 - y : y) * width + x;
  const auto channel = [&](size_t c) -> double {
    switch (type) {
      case PIXEL_BGR8:
      case PIXEL_BGRA8:
      case PIXEL_BGRA8_BOTTOM_UP: return bytes[pixel * bytesPerPixel(type) + 2 - c] / 255.0;
      case PIXEL_BGRA_FLOAT_BOTTOM_UP: return element<float>(bytes, pixel * 4 + 2 - c);
      case PIXEL_RGB10_PACKED:
        // The word is stored with its high byte first. After the swap red starts at bit 22, green
        // at 12 and blue at 2.
        return (__builtin_bswap32(element<uint32_t>(bytes, pixel)) >> (22 - 10 * c) & 1023) / 1023.0;
      case PIXEL_RGB16:
      case PIXEL_RGB16_BOTTOM_UP: return element<uint16_t>(bytes, pixel * 3 + c) / 65535.0;
      case PIXEL_RGB16_PLANAR: return element<uint16_t>(bytes, c * width * height + pixel) / 65535.0;
      default: return valueOfHalf(element<uint16_t>(bytes, pixel * 3 + c));
    }
  };
  return {channel(0), channel(1), channel(2)};
}

Rgb Picture::patch(size_t column, size_t row, size_t columns, size_t rows) const {
  Rgb sum{};
  double count = 0;
  // Multiplying before dividing keeps the bounds exact. With a width of 512, column 1 of 4 covers
  // 128 to 255, and x runs from 160 to 223. A cell too small to hold a pixel in its middle gives 0
  // / 0, which is not a number.
  for (size_t y = (4 * row + 1) * height / (4 * rows); y < (4 * row + 3) * height / (4 * rows); ++y) {
    for (size_t x = (4 * column + 1) * width / (4 * columns); x < (4 * column + 3) * width / (4 * columns); ++x) {
      const Rgb pixel = at(x, y);
      for (size_t c = 0; c < 3; ++c) sum[c] += pixel[c];
      ++count;
    }
  }
  return {sum[0] / count, sum[1] / count, sum[2] / count};
}

}  // namespace k7z::test
