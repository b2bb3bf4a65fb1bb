#pragma once

#include <optional>

#include "container/format/clip_header_atom.h"
#include "container/format/trailer_atom.h"
#include "container/segment/index_store.h"
#include "metadata/pixel_map.h"

namespace k7z {

// All that is known about a segment file before any of its content is read.
struct SegmentContents {
  ClipHeaderAtom header;
  int32_t exposureMode = 0;       // the header's, unless the second stream turns out to be empty
  uint64_t pixelMapAtomSize = 0;  // padded; 0 without a map
  PixelMap pixelMap;
  SegmentIndexes indexes;  // no entry passes the end of the file
};

// Reads the header, the pixel map, the trailer and the indexes of one segment file, or scans its atoms if the last
// two cannot be used.
class HeaderReader {
 public:
  HeaderReader(BinaryFile& file, bool skipPixelMap) : cursor_(AtomSource(file)), skipPixelMap_(skipPixelMap) {}

  // Call once. Nothing if this is no K7Z file that can be read.
  std::optional<SegmentContents> read();

 private:
  bool readHeaderAtom();
  bool loadPixelMap();
  std::optional<SegmentIndexes> findIndexes();
  std::optional<SegmentIndexes> readLegacyIndexes(const TrailerAtom& trailer);
  std::optional<SegmentIndexes> readStreamIndexes(const TrailerAtom& trailer);
  std::optional<ByteBuffer> payloadAt(uint64_t position, const AtomTemplate& expected,
                                      bool (AtomCursor::*matches)(const AtomTemplate&) const);
  std::optional<IndexStore> readLegacyTables(uint64_t offsetsPosition, const AtomTemplate& offsetsAtom,
                                             uint64_t sizesPosition, const AtomTemplate& sizesAtom);
  std::optional<IndexStore> readStreamIndex(uint64_t position, const AtomTemplate& family);

  K7ZAtomCursor cursor_;  // its walk rests after the header, where a scan starts
  bool skipPixelMap_;
  SegmentContents contents_;
};

}  // namespace k7z
