/*
 * Lays a coded picture out as the frame data of three generations: the compact header, the
 * scattered and scrambled version-4 header, and boxes around a whole code-stream. The first two
 * take their data from the tiles and write it in the order in which the header lists it, so
 * offsets and lengths depend on both loops staying alike.
 */
#include "support/clip/frame_data.h"

#include <algorithm>
#include <stdexcept>

#include "support/clip/byte_writer.h"

namespace k7z::test::clip {
namespace {

constexpr uint32_t kNoChecksum = 0xFFFFFFFF;
constexpr uint8_t kVersion4Seed = 0x5A;

// CRC-32 with the reflected polynomial but without the final inversion, so "123456789" gives
// 0x340BC6D9. Empty input gives 0xFFFFFFFF, the same as kNoChecksum.
uint32_t checksum(std::span<const uint8_t> bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t i = 0; i < 256; ++i) {
      entries[i] = i;
      for (int bit = 0; bit < 8; ++bit) entries[i] = entries[i] >> 1 ^ (entries[i] & 1 ? 0xEDB88320 : 0);
    }
    return entries;
  }();
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t byte : bytes) crc = crc >> 8 ^ table[(crc ^ byte) & 0xFF];
  return crc;
}

// An explicit format wins. Otherwise the first rule that fits decides, and format 4 is left to
// plain 16-bit pictures before version 6.
uint8_t chooseFormat(const CodedPicture& picture, uint16_t version) {
  if (picture.format) return *picture.format;
  if (picture.codec != PictureCodec::Jpeg2000) return 32;
  if (picture.interPlaneMode != 0) return 8;
  const bool fitsFormat4 = picture.extended && picture.guardBits != 0 && picture.flips == 0;
  return fitsFormat4 && version < 0x600 ? 4 : 32;
}

// Version 5.00 stores the lengths little-endian, though not the offset, and has no checksums. A
// record takes 40 bytes, or 64 with the six checksums.
void writeComponentRecord(ByteWriter& out, const CodedPicture& picture, const CodedComponent& component, size_t offset,
                          uint16_t version) {
  out.u32(offset);
  if (version == 0x500) {
    out.u32Little(component.data.size()).zeros(8);
    for (const uint32_t length : component.chunkLengths) out.u32Little(length);
    return;
  }
  out.u32(component.data.size()).zeros(8);
  for (const uint32_t length : component.chunkLengths) out.u32(length);
  if (!picture.extended) return;

  // Chunks start behind the room for SOT and SOD.
  size_t position = 14;
  for (const uint32_t length : component.chunkLengths) {
    // Empty chunks, chunks that run past the data and those of other codecs get the marker value
    // instead.
    const bool checked =
        picture.codec == PictureCodec::Jpeg2000 && length > 0 && position + length <= component.data.size();
    out.u32(checked ? checksum(std::span(component.data).subspan(position, length)) : kNoChecksum);
    position += length;
  }
}

// For DCT, bytes 12 to 15 are replaced by the checksum of all that follows them. The size stays
// the same, so the recorded offsets still hold.
void writeComponent(ByteWriter& out, const CodedPicture& picture, std::span<const uint8_t> data) {
  if (picture.codec == PictureCodec::Dct && data.size() >= 16)
    out.bytes(data.first(12)).u32(checksum(data.subspan(16))).bytes(data.subspan(16));
  else
    out.bytes(data);
}

}  // namespace

Bytes compactFrameData(const CodedPicture& picture, uint16_t version) {
  constexpr uint8_t kGuardBits[] = {0x40, 0x00, 0x10};
  constexpr uint8_t kInterPlaneBits[] = {0x80, 0x00, 0x20};
  const uint8_t format = chooseFormat(picture, version);
  // The header has one count for all tiles, so each tile needs as many components as the first.
  const size_t componentCount = picture.tiles.at(0).components.size();

  ByteWriter out;
  out.u8(format);
  // The low bits hold the component count: four extended components give 0x14 in format 4 and 0x54
  // in format 8.
  out.u8((format < 32 ? 0x10 : 0) | (format >= 5 && picture.extended ? 0x40 : 0) | componentCount);
  out.u8(kGuardBits[picture.guardBits] | kInterPlaneBits[picture.interPlaneMode] | picture.tiles.size());
  out.u8(picture.levels << 4 | picture.flips).u16(0).u16(picture.blackLevel).padTo(24);
  if (format == 32) out.u8(static_cast<uint8_t>(picture.codec)).padTo(32);

  // DCT frames store tile geometry in half units, so a tile at 64 is written as 32.
  const int shift = picture.codec == PictureCodec::Dct ? 1 : 0;
  // Counts from the first component's data, behind the aligned header, not from the start of the
  // frame.
  size_t offset = 0;
  for (const CodedTile& tile : picture.tiles) {
    out.u16(tile.x >> shift).u16(tile.width >> shift);
    out.u8(tile.top >> shift).u8(tile.bottom >> shift).u8(tile.left >> shift).u8(tile.right >> shift);
    for (const CodedComponent& component : tile.components) {
      writeComponentRecord(out, picture, component, offset, version);
      offset += component.data.size();
    }
  }
  for (size_t c = 0; c < componentCount; ++c)
    for (const uint16_t value : picture.quantisation.at(c))
      picture.codec == PictureCodec::Jpeg2000 ? out.u16Little(value) : out.u16(value);
  out.alignTo(32);

  // Has to visit the components in the order of the records above, or their offsets point at the
  // wrong data.
  for (const CodedTile& tile : picture.tiles)
    for (const CodedComponent& component : tile.components) writeComponent(out, picture, component.data);
  return out.take();
}

Bytes version4FrameData(const CodedPicture& picture) {
  // Each block has a style byte and 16 values, 33 bytes in all, so the blocks cover 0-32, 49-81,
  // 101-133 and 145-177. The single bytes set below lie in the gaps; a new position must not fall
  // into a block.
  constexpr size_t kQuantisationAt[] = {0, 49, 101, 145};
  constexpr size_t kHeaderAreaAt[] = {136, 82, 188, 100, 135, 48, 91, 38};
  const Version4Coding& coding = picture.version4;

  Bytes header(189);
  for (size_t c = 0; c < 4; ++c) {
    ByteWriter body;
    body.u8(picture.guardBits << 5 | 2);
    for (size_t i = 0; i < 16; ++i) body.u16(picture.quantisation[c][i]);
    std::copy(body.view().begin(), body.view().end(), header.begin() + kQuantisationAt[c]);
  }
  header[33] = picture.levels << 4 | coding.layers;
  // The default coding gives 0x20 | 0x18 | 4 | 1 = 0x3D.
  header[39] = (coding.withPoc ? 0x20 : 0x40) | (coding.sideBySide ? 0x18 : 0x10) | (coding.partTwo ? 4 : 2) | 1;
  header[134] = coding.blockHeightExponent << 4 | coding.blockWidthExponent;
  header[186] = picture.blackLevel >> 8;
  header[187] = picture.blackLevel & 0xFF;

  ByteWriter parts;
  size_t part = 0;
  for (const CodedTile& tile : picture.tiles)
    for (const CodedComponent& component : tile.components) {
      if (part == 8) throw std::invalid_argument("a version-4 frame has at most two tiles");
      // Leaves out the 14 bytes of room and the closing EOC, so a component needs at least 16
      // bytes.
      const auto packets = std::span(component.data).subspan(14, component.data.size() - 16);
      const size_t length = coding.headerArea + packets.size();
      // The three bytes of a length lie in separate arrays: 70000 is 0x011170 and is stored as 01,
      // 11 and 70.
      header[40 + part] = length >> 16 & 0xFF;
      header[83 + part] = length >> 8 & 0xFF;
      header[178 + part] = length & 0xFF;
      // `part` advances here, after its last use for this component.
      header[kHeaderAreaAt[part++]] = coding.headerArea;
      parts.bytes(Bytes(coding.headerArea, 0xEE)).bytes(packets);
    }

  // Each byte is combined with its stored predecessor and a key that rotates left by one bit:
  // 0x5A, 0xB4, 0x69. Byte 0 stays plain, so a reader can start there and go forward. This has to
  // follow every write to the header.
  uint8_t key = kVersion4Seed;
  for (size_t i = 1; i < header.size(); ++i) {
    header[i] ^= header[i - 1] ^ key;
    key = static_cast<uint8_t>(key << 1 | key >> 7);
  }
  return ByteWriter().bytes(header).bytes(parts.view()).u16(0xFFD9).take();
}

Bytes boxFrameData(const CodedPicture& picture, const Bytes& parameters) {
  ByteWriter out;
  // The box length counts its 8-byte head and the 16-byte id as well as the parameters.
  out.u32(8 + 16 + parameters.size()).text("uuid").u64(0x3575DDA04A6911DB).u64(0xBD870002A5D5C51B).bytes(parameters);
  // An atom of 512 bytes or less would count as a dropped frame.
  if (out.size() + picture.codestream.size() < 512) out.u32(512).text("free").zeros(504);
  // A length of 0 lets this box run to the end of the atom, so nothing may follow it.
  return out.u32(0).text("jp2c").bytes(picture.codestream).take();
}

}  // namespace k7z::test::clip
