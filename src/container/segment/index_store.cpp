/*
 * Brings the index layouts of the format's versions, and the lists gathered by a scan, into one
 * form: an offset and a whole-atom size per entry. A size of 0 marks an absent atom and bit 31 a
 * dropped one. The size limits applied later set sizes to 0 instead of erasing entries, so the
 * others keep their numbers, and contentOf() is where both marks turn into no data.
 */
#include "container/segment/index_store.h"

#include <algorithm>

#include "container/format/k7z_format.h"
#include "container/segment/index_list.h"

namespace k7z {
namespace {

uint32_t wordAt(ByteSpan table, size_t index) { return readBigEndian32(&table[4 * index]); }

// The size of an entry's atom, from its first and last size.
uint32_t wholeSize(uint32_t first, uint32_t last) {
  constexpr uint32_t kDroppedFrameAtomSize = 64;
  if (first & kDroppedFrameFlag) return first;
  // A first size of 64 with a last of 0 also marks a dropped frame and becomes 0x80000040. In an
  // entry with one size 64 stays 64, since first and last are then the same word.
  return first == kDroppedFrameAtomSize && last == 0 ? kDroppedFrameFlag | first : last;
}

}  // namespace

IndexStore IndexStore::buildFromList(const IndexList& list, uint32_t itemSize) {
  IndexStore store;
  store.itemSize_ = itemSize;
  store.entries_.reserve(list.entries().size());
  for (const IndexEntry& entry : list.entries())
    store.entries_.push_back({entry.offset, wholeSize(entry.sizes[0], entry.sizes[list.sizesPerEntry() - 1])});
  return store;
}

IndexStore IndexStore::buildFromLegacyOffsets(ByteSpan payload, uint64_t end) {
  const size_t slots = std::min(payload.size() / 4, kVersion205IndexEntries);
  IndexStore store;
  for (size_t i = 0; i < slots && wordAt(payload, i) != 0; ++i) {
    const uint64_t offset = wordAt(payload, i);
    // Offsets 1000 and 5000 with an end of 9000 give two sizes of 4000 before the mask. An offset
    // that is not below its successor gets a size of 0.
    const uint64_t next = i + 1 < slots && wordAt(payload, i + 1) != 0 ? wordAt(payload, i + 1) : end;
    store.entries_.push_back({offset, next > offset ? static_cast<uint32_t>(next - offset) & kLegacySizeMask : 0});
  }
  return store;
}

std::optional<IndexStore> IndexStore::attachLegacyTables(ByteSpan offsets, ByteSpan sizes) {
  if (offsets.size() != sizes.size()) return std::nullopt;
  IndexStore store;
  store.entries_.reserve(sizes.size() / 4);
  for (size_t i = 0; i < sizes.size() / 4 && (wordAt(sizes, i) & kLegacySizeMask) != 0; ++i)
    store.entries_.push_back({wordAt(offsets, i), wordAt(sizes, i) & kLegacySizeMask});
  return store;
}

std::optional<IndexStore> IndexStore::parseStreamIndex(ByteSpan payload, uint16_t version) {
  if (payload.size() < kCommonPrefixSize + 4) return std::nullopt;
  ByteBuffer in = ByteBuffer::wrap(payload.subspan(kCommonPrefixSize));
  const size_t sizesPerEntry = in.readUInt8();
  const bool hasItemSize = (in.readUInt8() & 1) && version >= kVersion601;
  const uint32_t itemSize = in.readUInt16();

  IndexStore store;
  if (hasItemSize) store.itemSize_ = roundUp(itemSize, kBlockAlignment);
  // Without sizes an entry would be one word long, and reading its word 1 below would pass its
  // end.
  if (sizesPerEntry == 0) return store;

  // One word of offset and then the sizes, so 2 sizes make 12 bytes. A partial entry at the end is
  // ignored.
  const size_t stride = 4 * (sizesPerEntry + 1);
  store.entries_.reserve(in.remaining() / stride);
  while (in.remaining() >= stride) {
    const ByteSpan entry = in.readSpan(stride);
    const uint32_t size = wholeSize(wordAt(entry, 1), wordAt(entry, sizesPerEntry));
    if (size == 0) break;
    store.entries_.push_back({wordAt(entry, 0) * kAtomAlignment, size});
  }
  return store;
}

std::optional<FileRange> IndexStore::contentOf(uint64_t n, uint64_t skipped) const {
  // The last test also keeps the subtraction below from wrapping.
  if (offset(n) == 0 || size(n) & kDroppedFrameFlag || size(n) <= skipped) return std::nullopt;
  return FileRange{offset(n) + skipped, size(n) - skipped};
}

uint32_t IndexStore::largestSize() const {
  uint32_t largest = 0;
  for (const Entry& entry : entries_)
    if (!(entry.size & kDroppedFrameFlag)) largest = std::max(largest, entry.size);
  return largest;
}

void IndexStore::truncate(uint64_t n) { entries_.resize(std::min(n, count())); }

void IndexStore::limitToFile(uint64_t fileSize) {
  for (Entry& entry : entries_)
    if (!(entry.size & kDroppedFrameFlag) && !fitsWithin(entry.offset, entry.size, fileSize)) entry.size = 0;
}

void IndexStore::limitTotalSize(uint64_t total) {
  for (Entry& entry : entries_) {
    // With a total of 100, sizes of 60, 50 and 30 become 60, 0 and 30: an entry that does not fit
    // uses up nothing.
    if (entry.size & kDroppedFrameFlag) continue;
    if (entry.size > total) entry.size = 0;
    total -= entry.size;
  }
}

void SegmentIndexes::pairVideoStreams() {
  if (videoA.count() == 0 || videoB.count() == 0) return;
  videoA.truncate(videoB.count());
  videoB.truncate(videoA.count());
}

}  // namespace k7z
