#include "container/segment/index_list.h"

#include <algorithm>

#include "codecs/codec_kind.h"
#include "container/format/k7z_format.h"

namespace k7z {
namespace {

size_t sizesPerEntryFor(uint16_t version, uint32_t codecKind) {
  if (version < kVersion5 || codecKind == 0) return 1;
  if (version < kVersion6 || codecKind == CODEC_J2K_TILED) return 2;
  return codecKind == CODEC_WAVELET ? 6 : 1;
}

}  // namespace

IndexList::IndexList(uint16_t version, uint32_t codecKind) : sizesPerEntry_(sizesPerEntryFor(version, codecKind)) {}

void IndexList::push(uint64_t offset, std::array<uint32_t, 6> sizes) {
  std::replace(sizes.begin() + 1, sizes.end(), 0u, sizes[0]);
  entries_.push_back({offset, sizes});
}

void IndexList::addToIndex(const AtomCursor& cursor) {
  // An atom without a size of its own runs to the end of the file, which may be further than an entry can say.
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(cursor.itemSize(), ~kDroppedFrameFlag));
  push(cursor.position(), {size | (cursor.isFlagged() ? kDroppedFrameFlag : 0)});
}

}  // namespace k7z
