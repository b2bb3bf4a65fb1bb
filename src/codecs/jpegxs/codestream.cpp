/*
 * Reads the headers of a code-stream and derives from them the band list, the packet list of a
 * precinct and the byte range of each slice. The constructor needs this order: findSlices
 * continues where readHeader left the reader, and steps over precincts with readPrecinct, which
 * needs the number of bands. The band order set by listBands is also what listPackets and
 * bandIndex count on.
 */
#include "codecs/jpegxs/codestream.h"

#include <algorithm>

#include "runtime/numbers.h"

namespace k7z::jpegxs {
namespace {

std::vector<Band> listBands(const Header& header) {
  std::vector<Band> bands;
  const auto add = [&](int copies, BandAxis x, BandAxis y) {
    // A precinct spans 2^levelsY lines of the picture, so with two vertical levels a band holds 1
    // line of it at level 2, 2 at level 1 and 4 without a wavelet.
    bands.insert(bands.end(), copies,
                 {x, y, x.length(header.width), y.length(header.height), header.levelsY - y.level});
  };
  const int components = header.waveletComponents;
  add(components, {header.levelsX, false}, {header.levelsY, false});
  for (int level = header.levelsX; level > header.levelsY; --level)
    add(components, {level, true}, {header.levelsY, false});
  for (int level = header.levelsY; level >= 1; --level) {
    add(components, {level, true}, {level, false});
    add(components, {level, false}, {level, true});
    add(components, {level, true}, {level, true});
  }
  add(kComponents - components, {}, {});
  return bands;
}

std::vector<PacketShape> listPackets(const Header& header) {
  const int components = header.waveletComponents;
  // The first packet takes all bands of the coarsest vertical low-pass: with levels 5 and 2 and
  // three components, (5 - 2 + 1) * 3 = 12.
  int band = (header.levelsX - header.levelsY + 1) * components;
  std::vector<PacketShape> packets{{0, band, 0}};
  const auto addLineByLine = [&](int lines, int packetsPerLine, int bandsPerPacket) {
    for (int line = 0; line < lines; ++line)
      for (int i = 0; i < packetsPerLine; ++i)
        packets.push_back({band + i * bandsPerPacket, band + (i + 1) * bandsPerPacket, line});
    // Only now, since each line goes through the same bands again.
    band += packetsPerLine * bandsPerPacket;
  };
  for (int level = header.levelsY; level >= 1; --level) addLineByLine(1 << (header.levelsY - level), 3, components);
  addLineByLine(1 << header.levelsY, kComponents - components, 1);
  return packets;
}

}  // namespace

Codestream::Codestream(ByteSpan bytes) : bytes_(bytes) {
  BitReader in(bytes);
  header_ = readHeader(in);
  bands_ = listBands(header_);
  packets_ = listPackets(header_);
  try {
    // Assigned only if the whole walk succeeds, so a failure leaves slices_ empty and isWhole()
    // false.
    slices_ = findSlices(in);
  } catch (const StreamError&) {
    // Sound headers on a damaged body are a frame that fails to decode, not one of an unknown kind.
  }
}

int Codestream::bandIndex(int component, int type) const {
  const int transformed = header_.waveletComponents;
  // With 3 transformed components and 10 types, component 3 gets 9 * 3 + 3 = 30, just after bands
  // 0 to 29.
  return component < transformed ? type * transformed + component : (header_.bandTypes() - 1) * transformed + component;
}

ByteSpan Codestream::slice(int number) const {
  require(isWhole(), "slices cut off or out of step");
  return slices_[number];
}

Precinct Codestream::readPrecinct(BitReader& in) const {
  // The length covers the packets alone, not the fields or band modes before them. Braced
  // initialisers run in order, so the reads follow the stream.
  const size_t length = in.bits(24);
  return {.quantisation = in.field(8),
          .refinement = in.field(8),
          .bandModes = in.bytes((bands_.size() + 3) / 4),
          .packets = in.bytes(length)};
}

// There is no index, and markers also occur in coded data: the only way is from one precinct's length to the next.
std::vector<ByteSpan> Codestream::findSlices(BitReader& in) const {
  const int rows = ceilDiv(header_.height, 1 << header_.levelsY);
  const int columns = ceilDiv(header_.width, header_.precinctWidth);
  std::vector<ByteSpan> slices;
  for (int row = 0; row < rows; row += header_.sliceHeight) {
    require(in.bits(16) == kSliceHeader && in.bits(16) == 4 && in.bits(16) == slices.size(), "bad slice header");
    const ByteSpan start = in.rest();
    // The last slice may have fewer rows.
    for (int left = std::min(header_.sliceHeight, rows - row) * columns; left > 0; --left) readPrecinct(in);
    slices.push_back(start.first(start.size() - in.rest().size()));
  }
  require(in.bits(16) == kEndOfCodestream, "no end marker");
  return slices;
}

}  // namespace k7z::jpegxs
