/*
 * Builds what a decoder reads: a short header, a table with one entry for each tile, and then the
 * tiles' streams. CodecInputBuilder first checks the geometry and component ranges, then reserves
 * the table and fills each entry once its tile's stream is written and its length known. JPEG 2000
 * tiles get a new main header and tile-part headers; the other codecs' components are copied one
 * after another. From kGpuOutputLevel on, entries are longer and 16-bit DCT components are
 * preceded by a block index.
 */
#include "container/frame/codec_input.h"

#include <algorithm>
#include <cstring>

#include "codecs/dct/block_index.h"
#include "codecs/tile_table.h"
#include "container/frame/frame_visitor.h"
#include "container/frame/j2k_markers.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

class CodecInputBuilder {
 public:
  CodecInputBuilder(const VideoFrame& frame, const CompactHeader& header, uint32_t outputLevel)
      : frame_(frame), header_(header), outputLevel_(outputLevel), out_(frame.codestreamBuffer) {}

  std::optional<size_t> build() {
    // Both go into 16-bit fields that keep only the low bits, so 65536 would be written as 0.
    if (frame_.width > UINT16_MAX || frame_.height > UINT16_MAX) return std::nullopt;
    if (!std::ranges::all_of(header_.tiles(), [&](const TileRecord& tile) { return isSound(tile); }))
      return std::nullopt;

    const bool jpeg2000 = header_.codecKind == CODEC_J2K_TILED;
    out_.u8(header_.tileCount);
    // Bit 7 marks the longer entries, the flip flags start at bit 4 and the codec kind fills the
    // low bits, 0 for JPEG 2000. A horizontal flip of JPEG 2000 at a GPU level gives 0xA0.
    out_.u8((forGpu() ? 0x80 : 0) | header_.flipFlags.value_or(0) << 4 | (jpeg2000 ? 0 : header_.codecKind));
    out_.u16(frame_.width).u16(frame_.height);
    // An entry is 2 + 4 + 4 = 10 bytes, and its extension another 6 + 4. This second writer lets
    // entries be filled in while out_ moves on through the streams behind them.
    FieldWriter entries(out_.take(header_.tileCount * (forGpu() ? 20 : 10)));
    if (!jpeg2000) writeComponentLengths();

    for (const TileRecord& tile : header_.tiles()) {
      const size_t start = out_.position();
      if (!(jpeg2000 ? writeJpeg2000Stream(tile) : writePlainStream(tile))) return std::nullopt;
      entries.u16(tile.x).u32(out_.position() - start).u8(tile.top).u8(tile.bottom).u8(tile.left).u8(tile.right);
      if (forGpu() && !writeEntryExtension(entries, tile)) return std::nullopt;
    }
    return out_.position();
  }

 private:
  bool forGpu() const { return outputLevel_ >= kGpuOutputLevel; }
  // The margins lie outside the frame height. Height 1080 with margins of 8 and 8 gives 4 + 4 +
  // 540 = 548 rows.
  uint32_t planeHeight(const TileRecord& tile) const { return tile.top / 2 + tile.bottom / 2 + frame_.height / 2; }

  // The table's fields must hold the geometry, and the frame the components.
  bool isSound(const TileRecord& tile) const {
    // These limits can be passed although the file's own fields are as narrow: the parser doubles
    // DCT geometry, so a stored margin of 200 arrives as 400.
    return tile.x <= UINT16_MAX && std::max({tile.top, tile.bottom, tile.left, tile.right}) <= UINT8_MAX &&
           std::ranges::all_of(tile.components(), [&](const ComponentRecord& component) {
             return fitsWithin(component.offset, component.length, frame_.data.size);
           });
  }

  void writeComponentLengths() {
    constexpr uint32_t kValuesPerComponent = 1;
    // The component count is in the top byte: four components give 0x04000001.
    out_.u32(header_.componentCount() << 24 | kValuesPerComponent);
    for (const TileRecord& tile : header_.tiles())
      for (const ComponentRecord& component : tile.components()) out_.u32(component.length);
  }

  void writeQuantisation(size_t valueCount) {
    // Reading little-endian and writing big-endian exchanges the two bytes of each value: stored
    // 34 12 goes out as 12 34.
    for (size_t i = 0; i < valueCount; ++i) out_.u16(readLittleEndian<uint16_t>(&header_.quantisation[2 * i]));
  }

  void writeMainHeader(const TileRecord& tile) {
    using namespace markers;
    const int levels = header_.levels;
    const uint32_t width = tile.width / 2;
    const uint32_t height = planeHeight(tile);
    writeSocAndSiz(out_, {true, width, height, width, height, tile.componentCount, header_.extended ? 16 : 12});
    writePoc(out_, tile.componentCount, 1, levels, kProgressionRpcl);
    writeAtk(out_);

    // The segment length counts itself, 11 fixed bytes and a precinct byte for each of the levels
    // + 1 resolutions, so 18 for five levels.
    out_.u16(kCod).u16(13 + levels).u8(1).u8(kProgressionRpcl).u16(1).u8(0);  // with precincts; one layer
    out_.u8(levels).u8(4).u8(2).u8(0x0E).u8(kCameraKernel);  // 64x16 blocks: reset, terminated passes, causal
    // Each nibble is a power of two: precincts of 256x256 at the lowest resolution and 512x512
    // above it.
    for (int resolution = 0; resolution <= levels; ++resolution) out_.u8(resolution == 0 ? 0x88 : 0x99);

    // The length is 2 + 1 + 2 * (3 * levels + 1), so 35 for five levels with their 16 values. The
    // guard bits take the top three bits of the style byte.
    out_.u16(kQcd).u16(5 + 6 * levels).u8(header_.guardBits << 5 | 2);
    writeQuantisation(3 * levels + 1);
  }

  // A stored component has room for its tile-part header in front, and ends in an EOC that only the last one keeps.
  bool writeJpeg2000Stream(const TileRecord& tile) {
    using namespace markers;
    if (header_.levels != 4 && header_.levels != 5) return true;  // The decoder refuses the empty stream.
    writeMainHeader(tile);
    for (size_t c = 0; c < tile.componentCount; ++c) {
      const ComponentRecord& component = tile.componentRecords[c];
      const size_t leftOut = c + 1 < tile.componentCount ? 2 : 0;
      // Without this test the subtractions below could wrap around to huge lengths.
      if (component.length < kTilePartHeaderSize + leftOut) return false;
      const size_t length = component.length - leftOut;
      // The length covers the tile-part header too. The new SOT and SOD fill the room that the
      // component left for them, so the copy skips as many source bytes.
      writeSot(out_, 0, c, length);
      out_.u16(kSod);
      if (!frame_.data.copyTo(component.offset + kTilePartHeaderSize, out_.take(length - kTilePartHeaderSize)))
        return false;
    }
    return true;
  }

  bool writePlainStream(const TileRecord& tile) {
    if (header_.codecKind == CODEC_WAVELET) {
      out_.u16(tile.width / 2).u16(planeHeight(tile)).u8(header_.levels).u8(header_.guardBits);
      writeQuantisation(header_.quantisation.size() / 2);
    }
    for (const ComponentRecord& component : tile.components()) {
      const bool indexed = header_.codecKind == CODEC_DCT16 && forGpu();
      if (!(indexed ? writeIndexedDctStream(component)
                    : frame_.data.copyTo(component.offset, out_.take(component.length))))
        return false;
    }
    return true;
  }

  // The index comes first but is made from the stream, which waits at the far end of the buffer meanwhile.
  bool writeIndexedDctStream(const ComponentRecord& component) {
    // The free part between the write position and the parked stream is all the index may use.
    // With 1000 bytes left and a stream of 600, the stream waits at 400; an index of 40 then moves
    // it to 40. Source and destination overlap there, hence memmove.
    const MutableByteSpan room = out_.rest();
    if (room.size() < component.length) return false;
    const MutableByteSpan stream = room.last(component.length);
    if (!frame_.data.copyTo(component.offset, stream)) return false;

    const size_t indexSize =
        buildKind3BlockIndex(room.first(room.size() - stream.size()), stream, outputLevel_ != kGpuOutputLevel);
    if (indexSize == 0) return false;
    std::memmove(out_.take(indexSize + stream.size()).data() + indexSize, stream.data(), stream.size());
    return true;
  }

  // The tile in plane samples, and its margins at the size that the output level asks for.
  bool writeEntryExtension(FieldWriter& entries, const TileRecord& tile) const {
    const auto half = [](uint32_t value) { return static_cast<int32_t>(value / 2); };
    TileEntry entry;
    entry.x = half(tile.x);
    entry.top = half(tile.top);
    entry.bottom = half(tile.bottom);
    entry.left = half(tile.left);
    entry.right = half(tile.right);
    entry.width = half(tile.width);
    entry.height = static_cast<int32_t>(planeHeight(tile));
    // Position and size are written before the discard is computed, the margins after it, because
    // only the margins follow the output level.
    entries.u16(entry.x).u16(entry.width).u16(entry.height);

    // Tiles need not be stored from left to right, so the one at x 0 is searched for.
    const auto leftmost = std::ranges::find(header_.tiles(), 0u, &TileRecord::x);
    const int32_t firstLeftMargin = leftmost != header_.tiles().end() ? half(leftmost->left) : 0;
    const int maxLevels = header_.codecKind == CODEC_DCT16 || header_.codecKind == CODEC_KIND_4 ? 3 : header_.levels;
    // Level 11 and below means no halving, and 13 means two: a plane width of 2048 becomes 512.
    // The clamp keeps the subtraction from wrapping and the shift at 16 or less.
    const uint32_t halvings = std::clamp(outputLevel_, 11u, 11u + 16) - 11;
    const int32_t width = half(frame_.width);
    const int32_t height = half(frame_.height);
    if (!computeResolutionDiscard(entry, maxLevels, firstLeftMargin, width, height, width >> halvings,
                                  height >> halvings))
      return false;
    entries.u8(entry.top).u8(entry.bottom).u8(entry.left).u8(entry.right);
    return true;
  }

  // Held by reference, so frame and header must outlive the builder.
  const VideoFrame& frame_;
  const CompactHeader& header_;
  uint32_t outputLevel_;
  FieldWriter out_;
};

}  // namespace

std::optional<size_t> buildCodecInput(const VideoFrame& frame, const CompactHeader& header, uint32_t outputLevel) {
  return CodecInputBuilder(frame, header, outputLevel).build();
}

}  // namespace k7z
