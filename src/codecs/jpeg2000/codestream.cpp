/*
 * Parses the headers of a JPEG 2000 code-stream into a list of tiles with settled coding
 * parameters, without decoding packets. The image geometry comes first, since it fixes how many
 * tiles and components there are. Main-header segments are gathered once and copied to each tile,
 * and tile-part headers then add to that copy in stream order. Once the tile-parts have been read,
 * each tile's parameters are settled and its packet spans handed over.
 */
#include "codecs/jpeg2000/codestream.h"

#include <limits>

#include "codecs/jpeg2000/marker_segments.h"
#include "codecs/stream_error.h"
#include "runtime/numbers.h"

namespace k7z::j2k {
namespace {

enum Marker : uint16_t {
  kSoc = 0xFF4F,
  kSiz = 0xFF51,
  kSot = 0xFF90,
  kSod = 0xFF93,
  kEoc = 0xFFD9,
};

// Frames have at most four components and a few tiles. These keep a short header from claiming much memory or time.
constexpr size_t kMaxComponents = 1024;
constexpr int64_t kMaxTileComponents = 8192;
constexpr size_t kMaxSide = 65535;
// SOT with its marker, length and fields takes 12 bytes, and SOD 2.
constexpr size_t kTilePartHeadSize = 14;

struct Geometry {
  Rect image;
  Rect firstTile;  // Not cut to the image.
  std::vector<int> precisions;

  int64_t columns() const { return ceilDiv(image.x1 - firstTile.x0, firstTile.width()); }
  int64_t rows() const { return ceilDiv(image.y1 - firstTile.y0, firstTile.height()); }

  // With an image 5000 wide, tiles of 2048 and both origins at 0, columns() is 3 and tile 2 spans
  // 4096 to 6144, cut to 5000.
  Rect tileArea(int64_t index) const {
    const int64_t x = firstTile.x0 + index % columns() * firstTile.width();
    const int64_t y = firstTile.y0 + index / columns() * firstTile.height();
    return image & Rect{x, y, x + firstTile.width(), y + firstTile.height()};
  }
};

ByteBuffer readSegmentBody(ByteBuffer& in) {
  const size_t length = in.readUInt16();
  // The length counts its own two bytes, so 2 means an empty body.
  require(length >= 2, "a marker segment is too short");
  return ByteBuffer::wrap(in.readSpan(length - 2));
}

bool startsWith(const ByteBuffer& in, Marker marker) {
  return in.remaining() >= 2 && readBigEndian16(in.rest().data()) == marker;
}

// Of the extensions, only wavelet kernels and component transforms may be announced.
void checkCapabilities(uint16_t capabilities) {
  constexpr uint16_t kExtended = 0x8000;
  constexpr uint16_t kKnownExtensions = 0x01E0;
  constexpr uint16_t kHighThroughput = 0x4000;
  // With the extended bit, 0x8020 passes and 0x8200 is refused; without it, only 0x4000 is
  // refused.
  const uint16_t refused = capabilities & kExtended ? uint16_t(~(kExtended | kKnownExtensions)) : kHighThroughput;
  require(!(capabilities & refused), "an extension that no frame uses");
}

Geometry readSiz(ByteBuffer in) {
  checkCapabilities(in.readUInt16());
  Geometry geometry;
  Rect& image = geometry.image;
  Rect& tile = geometry.firstTile;
  for (int64_t* field : {&image.x1, &image.y1, &image.x0, &image.y0, &tile.x1, &tile.y1, &tile.x0, &tile.y0})
    *field = in.readUInt32();
  // The segment stores the tile's size, which x1 and y1 hold until the origin is added.
  tile.x1 += tile.x0;
  tile.y1 += tile.y0;
  // This also turns away an empty tile, before columns() and rows() divide by its size.
  require(!(image & tile).empty() && tile.x0 <= image.x0 && tile.y0 <= image.y0, "the first tile misses the image");
  require(size_t(std::max(image.width(), image.height())) <= kMaxSide, "the image is too large");

  const size_t components = in.readUInt16();
  require(components >= 1 && components <= kMaxComponents, "too many components");
  // The sides are bounded by now, so the product stays near 2^42 at most and cannot overflow.
  require(geometry.columns() * geometry.rows() * int64_t(components) <= kMaxTileComponents, "too many tiles");
  while (geometry.precisions.size() < components) {
    // The byte holds the depth less one below a sign bit: 0x07 and 0x87 both give 8.
    geometry.precisions.push_back((in.readUInt8() & 0x7F) + 1);  // Signed or not, samples are delivered around 0.
    require(geometry.precisions.back() <= 38, "a component is too deep");
    require(in.readUInt16() == 0x0101, "a component is subsampled");
  }
  return geometry;
}

// Reads marker segments and leaves the cursor on `end`.
void readHeader(ByteBuffer& in, Marker end, CodingSegments& segments) {
  while (!startsWith(in, end)) {
    const uint16_t marker = in.readUInt16();
    if (marker >= 0xFF30 && marker <= 0xFF3F) continue;  // Reserved, and without a length.
    ByteBuffer body = readSegmentBody(in);
    segments.read(marker, body);
  }
}

struct GatheredTile {
  CodingSegments segments;
  std::vector<ByteSpan> parts;
};

void readTilePart(ByteBuffer& in, std::vector<GatheredTile>& tiles) {
  // A second cursor reads the SOT segment, because the length counts from the marker and `in` must
  // still stand there when the part is cut out.
  ByteBuffer head = ByteBuffer::wrap(in.rest());
  head.skip(2);
  ByteBuffer sot = readSegmentBody(head);
  const size_t index = sot.readUInt16();
  size_t length = sot.readUInt32();
  // The count of tile-parts that follows is not read: the camera announces four however many there are.
  require(index < tiles.size() && sot.readUInt8() == tiles[index].parts.size(), "a tile-part is out of place");
  // Length 0 means the rest of the stream, less a closing EOC, which must remain for the `closed`
  // test.
  if (length == 0) length = in.remaining() - (readBigEndian16(in.rest().last(2).data()) == kEoc ? 2 : 0);

  ByteBuffer part = ByteBuffer::wrap(in.readSpan(length));
  part.skip(head.position());
  readHeader(part, kSod, tiles[index].segments);
  part.skip(2);
  tiles[index].parts.push_back(part.rest());
}

}  // namespace

int Codestream::fewestLevels() const {
  int levels = kMaxLevels;
  for (const Tile& tile : tiles)
    for (const ComponentCoding& component : tile.components) levels = std::min(levels, component.style.levels);
  return levels;
}

Codestream readCodestream(ByteSpan bytes) {
  // CodewordPiece keeps its offsets in 32 bits.
  require(bytes.size() <= std::numeric_limits<uint32_t>::max(), "the code-stream is too long");
  ByteBuffer in = ByteBuffer::wrap(bytes);
  require(in.readUInt16() == kSoc && in.readUInt16() == kSiz, "not a code-stream");
  const Geometry geometry = readSiz(readSegmentBody(in));
  CodingSegments mainHeader(geometry.precisions);
  readHeader(in, kSot, mainHeader);

  const auto tileCount = static_cast<size_t>(geometry.columns() * geometry.rows());
  // Checked before the main header is copied for each tile, so that a short stream cannot ask for
  // thousands of copies.
  require(tileCount * kTilePartHeadSize <= in.remaining(), "tiles are missing");
  std::vector<GatheredTile> gathered(tileCount, {mainHeader.forTile(), {}});
  while (startsWith(in, kSot)) readTilePart(in, gathered);

  Codestream stream{bytes, geometry.image, static_cast<int>(geometry.columns()), {}, startsWith(in, kEoc)};
  for (GatheredTile& source : gathered) {
    require(!source.parts.empty(), "a tile is missing");
    Tile tile = source.segments.settle();
    // The count of tiles already stored is this tile's index, so the area must be set before the
    // push.
    tile.area = geometry.tileArea(std::ssize(stream.tiles));
    tile.parts = std::move(source.parts);
    stream.tiles.push_back(std::move(tile));
  }
  return stream;
}

}  // namespace k7z::j2k
