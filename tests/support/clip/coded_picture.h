// What a test encoder hands the clip builder: one compressed picture, not yet laid out as a frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace k7z::test {

using Bytes = std::vector<uint8_t>;

// The values are those of a format-32 frame header.
enum class PictureCodec : uint8_t { Jpeg2000 = 1, Wavelet = 2, Dct = 3, Kind4 = 4 };

struct CodedComponent {
  // As stored. JPEG 2000: 14 bytes of room for SOT and SOD, the packets, then EOC (see jpeg2000Component).
  // DCT: the whole stream; the builder puts the checksum into its bytes 12..15.
  Bytes data;
  // Bytes of each resolution, lowest first. The builder checksums JPEG 2000 components by these.
  std::array<uint32_t, 6> chunkLengths{};
};

// A vertical strip of the picture. Everything is in mosaic samples; `width` includes both side margins.
struct CodedTile {
  uint16_t x = 0;
  uint16_t width = 0;
  uint8_t top = 0;
  uint8_t bottom = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  std::vector<CodedComponent> components{};  // Four for JPEG 2000, one for the other codecs.
};

// Coding choices that only version-4 frames record. Such a frame has one tile, or two if it is large.
struct Version4Coding {
  bool partTwo = true;  // The arbitrary kernel of ISO 15444-2, rather than the 9/7 one.
  bool withPoc = true;
  bool sideBySide = true;  // Large frames: otherwise one tile lies above the other.
  uint8_t layers = 1;
  uint8_t blockWidthExponent = 4;  // As in COD, that is less 2.
  uint8_t blockHeightExponent = 2;
  uint8_t headerArea = 14;  // Bytes kept free in front of each tile-part's packets.
};

struct CodedPicture {
  PictureCodec codec = PictureCodec::Jpeg2000;
  uint32_t width = 0;  // Of the mosaic.
  uint32_t height = 0;
  uint8_t levels = 5;
  uint8_t guardBits = 1;       // 0..2; the wavelet codec's scale mode.
  uint8_t interPlaneMode = 0;  // 0 none, 1 R and B are differences, 2 G2 is as well.
  uint8_t flips = 0;           // Bit 0 vertical, bit 1 horizontal.
  bool extended = true;        // 16-bit samples and checksums; otherwise 12-bit samples and none.
  uint16_t blackLevel = 0;
  std::vector<CodedTile> tiles{};
  // For each component, as numbers. JPEG 2000: the SPqcd values. Wavelet: the quantisers; what follows them in a
  // tile's stream, from the step code on, is the component's data.
  std::array<std::array<uint16_t, 22>, 4> quantisation{};
  std::optional<uint8_t> format{};  // Of the compact frame header; by default the first that can say all this.
  Version4Coding version4{};
  Bytes codestream{};  // Versions 2.05 and 3 store this whole JPEG 2000 code-stream and ignore `tiles`.
};

// The four half-size planes R, G1, B, G2 as a codec sees them.
struct CodecPlanes {
  uint32_t width = 0;  // Of one plane.
  uint32_t height = 0;
  uint8_t interPlaneMode = 0;
  std::array<std::vector<uint16_t>, 4> planes{};
};

using FrameEncoder = std::function<CodedPicture(const CodecPlanes&)>;

// A stored JPEG 2000 component from its packets, grouped by resolution (at most six groups).
CodedComponent jpeg2000Component(std::span<const Bytes> chunks);

// Takes apart a code-stream in the camera's form: one tile, four components, one tile-part each. The result is a
// picture of one tile without margins; pictures of several tiles are put together from several of these.
CodedPicture pictureFromCodestream(std::span<const uint8_t> codestream);

// A well-formed picture of random bytes, for tests that never decode. Equal arguments give equal pictures.
CodedPicture noisePicture(PictureCodec codec, uint32_t seed, size_t componentSize = 300, int tileCount = 1);

}  // namespace k7z::test
