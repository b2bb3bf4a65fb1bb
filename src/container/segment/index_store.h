#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "container/media_file.h"
#include "runtime/byte_buffer.h"

namespace k7z {

class IndexList;

// Where the atoms of one stream lie in their file, whichever version's index told it. Entries are counted from 0.
class IndexStore {
 public:
  static IndexStore buildFromList(const IndexList& list, uint32_t itemSize);
  // Version 2.05 stores offsets only. The last frame ends at `end`.
  static IndexStore buildFromLegacyOffsets(ByteSpan payload, uint64_t end);
  // Versions 3 and 4. Nothing if the tables differ in length.
  static std::optional<IndexStore> attachLegacyTables(ByteSpan offsets, ByteSpan sizes);
  // Version 5 and later. Nothing if the payload is shorter than its fixed part.
  static std::optional<IndexStore> parseStreamIndex(ByteSpan payload, uint16_t version);

  uint64_t count() const { return entries_.size(); }
  // Both are 0 beyond the count. A size is the whole atom's; it is 0 for an absent one and has bit 31 for a dropped
  // one.
  uint64_t offset(uint64_t n) const { return n < count() ? entries_[n].offset : 0; }
  uint32_t size(uint64_t n) const { return n < count() ? entries_[n].size : 0; }
  // What follows the first `skipped` bytes of the atom. Nothing if it is absent, dropped or no longer than that.
  std::optional<FileRange> contentOf(uint64_t n, uint64_t skipped) const;
  uint32_t largestSize() const;
  // For an extra track, the padded size of its items' inner header; 0 if the index does not say.
  uint32_t itemSize() const { return itemSize_; }

  // Keeps at most `n` entries.
  void truncate(uint64_t n);
  // Makes absent every entry that passes the end of the file, so that no size is larger than the file.
  void limitToFile(uint64_t fileSize);
  // Makes absent the entries that would bring the sum of all sizes above `total`.
  void limitTotalSize(uint64_t total);

 private:
  struct Entry {
    uint64_t offset;
    uint32_t size;
  };

  std::vector<Entry> entries_;
  uint32_t itemSize_ = 0;
};

// All the indexes of one segment file.
struct SegmentIndexes {
  // Gives the two video streams the same length, unless one of them is empty.
  void pairVideoStreams();

  IndexStore videoA;
  IndexStore videoB;
  IndexStore audio;
  std::array<IndexStore, kMaxExtraTracks> tracks;
};

}  // namespace k7z
