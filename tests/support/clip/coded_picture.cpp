/*
 * Produces the coded pictures that the clip builder lays out, either by taking a real JPEG 2000
 * code-stream apart or from seeded noise. Both ways store JPEG 2000 components through one
 * function, which leaves room for the tile-part head and closes with EOC.
 */
#include "support/clip/coded_picture.h"

#include <random>
#include <stdexcept>

#include "support/bytes.h"
#include "support/clip/byte_writer.h"

namespace k7z::test {
namespace {

using clip::ByteWriter;

// Packet boundaries are not known here, so the chunks are equal shares: good for checksums, and nothing else uses
// them.
CodedComponent componentInEqualChunks(std::span<const uint8_t> packets, size_t chunkCount) {
  // Multiplying before dividing makes the shares meet without gaps: 10 bytes in 4 chunks are cut
  // at 2, 5 and 7.
  std::vector<Bytes> chunks;
  for (size_t i = 0; i < chunkCount; ++i)
    chunks.emplace_back(packets.begin() + packets.size() * i / chunkCount,
                        packets.begin() + packets.size() * (i + 1) / chunkCount);
  return jpeg2000Component(chunks);
}

// Reads SIZ, COD and QCD and passes over other markers. `body` starts after the length field, so
// offsets count from there.
void readMainHeaderSegment(uint32_t marker, std::span<const uint8_t> body, CodedPicture& picture) {
  if (marker == 0xFF51) {
    // The code-stream describes half-size planes, while the picture counts mosaic samples.
    picture.width = 2 * numberAt(body, 2, 4);
    picture.height = 2 * numberAt(body, 6, 4);
    // SIZ stores the bit depth less one, so 15 means 16-bit samples.
    picture.extended = numberAt(body, 36, 1) == 15;
  } else if (marker == 0xFF52) {
    picture.levels = static_cast<uint8_t>(numberAt(body, 5, 1));
  } else if (marker == 0xFF5C) {
    picture.guardBits = static_cast<uint8_t>(numberAt(body, 0, 1) >> 5);
    // One QCD serves all four components. Copying stops at the end of the segment or after 22
    // values.
    for (auto& values : picture.quantisation)
      for (size_t i = 0; i < values.size() && 3 + 2 * i <= body.size(); ++i)
        values[i] = static_cast<uint16_t>(numberAt(body, 1 + 2 * i, 2));
  }
}

}  // namespace

CodedComponent jpeg2000Component(std::span<const Bytes> chunks) {
  CodedComponent component;
  ByteWriter out;
  out.zeros(14);
  for (size_t i = 0; i < chunks.size(); ++i) {
    // A seventh chunk makes `at` throw.
    component.chunkLengths.at(i) = static_cast<uint32_t>(chunks[i].size());
    out.bytes(chunks[i]);
  }
  component.data = out.u16(0xFFD9).take();
  return component;
}

CodedPicture pictureFromCodestream(std::span<const uint8_t> codestream) {
  constexpr uint32_t kSot = 0xFF90;
  CodedPicture picture;
  picture.codestream.assign(codestream.begin(), codestream.end());

  size_t position = 2;
  // Starts behind the two bytes of SOC. A segment's length counts itself but not the marker, hence
  // the body of length - 2 and the step of 2 + length. If no SOT follows, numberAt throws at the
  // end.
  while (numberAt(codestream, position, 2) != kSot) {
    const size_t length = numberAt(codestream, position + 2, 2);
    readMainHeaderSegment(numberAt(codestream, position, 2), codestream.subspan(position + 4, length - 2), picture);
    position += 2 + length;
  }

  CodedTile& tile = picture.tiles.emplace_back();
  tile.width = static_cast<uint16_t>(picture.width);
  // Each tile-part becomes a component. Its SOT takes 12 bytes and SOD two, so the packets start
  // at 14; the length at offset 6 counts from the SOT marker.
  while (position + 14 <= codestream.size() && numberAt(codestream, position, 2) == kSot) {
    const size_t end = std::min<size_t>(position + numberAt(codestream, position + 6, 4), codestream.size());
    auto packets = codestream.subspan(position + 14, end - position - 14);
    // The camera counts the closing EOC into its last tile-part.
    if (end == codestream.size() && packets.size() >= 2 && numberAt(codestream, end - 2, 2) == 0xFFD9)
      packets = packets.first(packets.size() - 2);
    // Five levels make six resolutions, which is also all that chunkLengths can hold.
    tile.components.push_back(componentInEqualChunks(packets, std::min(picture.levels + 1, 6)));
    position = end;
  }
  return picture;
}

CodedPicture noisePicture(PictureCodec codec, uint32_t seed, size_t componentSize, int tileCount) {
  constexpr uint16_t kTileShare = 64;
  // All bytes come from this one generator, so reordering the draws below changes the picture for
  // a given seed.
  std::mt19937 random(seed);
  const auto noise = [&](size_t size) {
    Bytes bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  };

  CodedPicture picture{.codec = codec, .width = static_cast<uint32_t>(kTileShare * tileCount), .height = 32};
  picture.interPlaneMode = 1;
  for (auto& values : picture.quantisation)
    for (uint16_t& value : values) value = static_cast<uint16_t>(random());

  // Tiles of a larger picture overlap: each owns 64 columns and is 80 wide with its margins.
  const uint8_t margin = tileCount > 1 ? 8 : 0;
  for (int t = 0; t < tileCount; ++t) {
    CodedTile& tile = picture.tiles.emplace_back(CodedTile{static_cast<uint16_t>(t * kTileShare),
                                                           static_cast<uint16_t>(kTileShare + 2 * margin), margin,
                                                           margin, margin, margin});
    if (codec != PictureCodec::Jpeg2000) {
      tile.components.push_back({.data = noise(componentSize)});
      continue;
    }
    // Sizes rise by one, such as 300 to 303, so the components have different offsets and lengths.
    for (size_t c = 0; c < 4; ++c) tile.components.push_back(componentInEqualChunks(noise(componentSize + c), 6));
  }
  // Just the start of a code-stream: SOC, then SIZ with the length for four components and the
  // plane size. Noise follows, so it cannot be decoded.
  picture.codestream = ByteWriter()
                           .u32(0xFF4FFF51)
                           .u16(50)
                           .u16(0)
                           .u32(picture.width / 2)
                           .u32(picture.height / 2)
                           .bytes(noise(componentSize))
                           .take();
  return picture;
}

}  // namespace k7z::test
