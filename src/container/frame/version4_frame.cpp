/*
 * Turns a version-4 frame into a complete JPEG 2000 code-stream. Parsing unscrambles the
 * fixed-size header and checks its flags, and the other methods rely on the values accepted there.
 * Building writes a main header from the scattered fields, then copies the tile-parts behind it
 * one after another and puts the missing markers into the free area at the front of each. Whether
 * the picture is large decides between four and eight tile-parts throughout.
 */
#include "container/frame/version4_frame.h"

#include <bit>

#include "container/frame/j2k_markers.h"

namespace k7z {
namespace {

using namespace markers;

constexpr size_t kComponentCount = 4;

// Where the header keeps its fields, which are scattered on purpose.
constexpr size_t kQuantisationAt[kComponentCount] = {0, 49, 101, 145};
constexpr size_t kQuantisationSize = 33;
constexpr size_t kLevelsAndLayersAt = 33;
constexpr size_t kFlagsAt = 39;
constexpr size_t kLengthBytesAt[] = {40, 83, 178};  // high, middle and low bytes of the eight tile-part lengths
constexpr size_t kCodeBlockSizeAt = 134;
constexpr size_t kBlackLevelAt = 186;
constexpr size_t kHeaderAreaAt[] = {136, 82, 188, 100, 135, 48, 91, 38};

constexpr int kWithPoc = 1;
constexpr int kWithoutPoc = 2;
constexpr int kTilesStacked = 2;
constexpr int kTilesSideBySide = 3;
constexpr int kStandardKernel = 1;
constexpr int kArbitraryKernel = 2;

// Fills the area that the camera left free in front of a tile-part's packets; a comment takes up what is spare.
void writeTilePartHeader(MutableByteSpan area, size_t part, size_t length) {
  // SOT takes 12 bytes, SOD 2 and the comment's marker and length 4, so 19 leaves one byte of
  // comment. An area of 40 gets a comment length of 24, which is 2 for the field itself and 22
  // zeros.
  constexpr size_t kSmallestAreaWithComment = 19;
  FieldWriter out(area);
  writeSot(out, part / kComponentCount, part % kComponentCount, length);
  if (area.size() >= kSmallestAreaWithComment) out.u16(kCom).u16(area.size() - 16).zeros(area.size() - 18);
  out.u16(kSod);
}

}  // namespace

std::optional<Version4Header> Version4Header::parse(const VideoFrame& frame) {
  const std::span<const uint8_t> stored = frame.data.loaded;
  if (stored.size() < kSize) return std::nullopt;

  Version4Header header;
  header.large_ = frame.width >= 3840 || frame.height > 1875;
  header.bytes_[0] = stored[0];
  uint8_t key = kScramblingSeed;
  // Each byte is combined with the stored byte before it, not the unscrambled one, and with a key
  // that turns left by one bit per step. Byte 5, for example, is stored[5] ^ stored[4] ^ the seed
  // rotated by 4. Byte 0 is not scrambled.
  for (size_t i = 1; i < kSize; ++i, key = std::rotl(key, 1)) header.bytes_[i] = stored[i] ^ stored[i - 1] ^ key;

  // Bit 0 must be set, except in the one value 0x52, which reads as progression 2, tiling 2 and
  // kernel 1. The tiling field matters only for large pictures and is not checked for others.
  const uint8_t flags = header.bytes_[kFlagsAt];
  const bool valid =
      !(flags & 0x80) && ((flags & 1) || flags == 0x52) &&
      (header.progressionField() == kWithPoc || header.progressionField() == kWithoutPoc) &&
      (header.kernelField() == kStandardKernel || header.kernelField() == kArbitraryKernel) &&
      (!header.large_ || header.tilingField() == kTilesStacked || header.tilingField() == kTilesSideBySide);
  return valid ? std::optional(header) : std::nullopt;
}

uint16_t Version4Header::blackLevel() const { return readBigEndian16(&bytes_[kBlackLevelAt]); }

int Version4Header::progressionField() const { return bytes_[kFlagsAt] >> 5 & 3; }
int Version4Header::tilingField() const { return bytes_[kFlagsAt] >> 3 & 3; }
int Version4Header::kernelField() const { return bytes_[kFlagsAt] >> 1 & 3; }

// The three bytes lie in separate tables, each indexed by the part: 0x01, 0x20 and 0x00 give
// 0x012000, or 73728 bytes.
size_t Version4Header::tilePartLength(size_t part) const {
  size_t length = 0;
  for (const size_t at : kLengthBytesAt) length = length << 8 | bytes_[at + part];
  return length;
}

void Version4Header::writeMainHeader(FieldWriter& out, const VideoFrame& frame, uint32_t outputLevel) const {
  const bool cameraKernel = kernelField() == kArbitraryKernel;
  const uint32_t width = frame.width / 2;
  const uint32_t height = frame.height / 2;
  // The sizes are those of the half-size planes. A 3840 x 2160 frame has planes of 1920 x 1080,
  // cut into tiles of 960 x 1080 side by side or 1920 x 540 stacked.
  const uint32_t tileWidth = large_ && tilingField() == kTilesSideBySide ? width / 2 : width;
  const uint32_t tileHeight = large_ && tilingField() == kTilesStacked ? height / 2 : height;
  writeSocAndSiz(out, {cameraKernel, width, height, tileWidth, tileHeight, kComponentCount, 12});
  if (cameraKernel) writeAtk(out);

  // Layers are in the low half of the byte and levels in the high half, so 0x51 means one layer
  // and five levels.
  const int layers = bytes_[kLevelsAndLayersAt] & 0x0F;
  const int levels = bytes_[kLevelsAndLayersAt] >> 4;
  out.u16(kCod).u16(12).u8(0).u8(kProgressionCprl).u16(layers).u8(0).u8(levels);
  out.u8(bytes_[kCodeBlockSizeAt] & 0x0F).u8(bytes_[kCodeBlockSizeAt] >> 4);
  out.u8(outputLevel == 0 ? 0x40 : 0).u8(cameraKernel ? kCameraKernel : 0);

  // The first component's table is written as the default, and the other three override it with
  // their own. QCC is one byte longer because it names its component.
  for (size_t c = 0; c < kComponentCount; ++c) {
    if (c == 0)
      out.u16(kQcd).u16(2 + kQuantisationSize);
    else
      out.u16(kQcc).u16(3 + kQuantisationSize).u8(c);
    out.bytes(std::span(bytes_).subspan(kQuantisationAt[c], kQuantisationSize));
  }
  if (progressionField() == kWithPoc) writePoc(out, kComponentCount, layers, levels, kProgressionLrcp);

  out.u16(kTlm).u16(4 + 5 * tilePartCount()).u8(0).u8(0x50);  // 8-bit tile numbers, 32-bit lengths
  for (size_t part = 0; part < tilePartCount(); ++part) out.u8(part / kComponentCount).u32(tilePartLength(part));
}

std::optional<size_t> Version4Header::buildCodestream(const VideoFrame& frame, uint32_t outputLevel) const {
  FieldWriter out(frame.codestreamBuffer);
  writeMainHeader(out, frame, outputLevel);

  size_t offset = kSize;
  for (size_t part = 0; part < tilePartCount(); ++part) {
    const size_t areaSize = bytes_[kHeaderAreaAt[part]];
    const MutableByteSpan tilePart = out.take(tilePartLength(part));
    // The area must hold at least SOT and SOD and lie within the tile-part, or first() below would
    // go out of range.
    if (areaSize < kTilePartHeaderSize || areaSize > tilePart.size() || !frame.data.copyTo(offset, tilePart))
      return std::nullopt;
    // Has to follow the copy, which fills the whole tile-part, free area included. The stored
    // length covers that area too, so SOT and TLM state the same size.
    writeTilePartHeader(tilePart.first(areaSize), part, tilePart.size());
    offset += tilePart.size();
  }
  return out.u16(kEoc).position();
}

}  // namespace k7z
