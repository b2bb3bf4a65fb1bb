#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace k7z {

class AtomCursor;

struct IndexEntry {
  uint64_t offset = 0;  // of the atom's head, in bytes
  // How much of the atom each resolution needs, smallest first. The last in use is the whole atom.
  std::array<uint32_t, 6> sizes{};
};

// The atoms of one stream, collected while a file is written or scanned.
class IndexList {
 public:
  // `codecKind` is 0 for audio and extra tracks.
  explicit IndexList(uint16_t version = 0, uint32_t codecKind = 0);

  size_t sizesPerEntry() const { return sizesPerEntry_; }
  std::span<const IndexEntry> entries() const { return entries_; }

  // A size of 0 stands for the first size.
  void push(uint64_t offset, std::array<uint32_t, 6> sizes);
  // Appends the cursor's current atom.
  void addToIndex(const AtomCursor& cursor);
  void dropLast() { entries_.pop_back(); }

 private:
  size_t sizesPerEntry_;
  std::vector<IndexEntry> entries_;
};

}  // namespace k7z
