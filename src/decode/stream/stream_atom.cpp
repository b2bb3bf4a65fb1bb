/*
 * Tells what a run of stream bytes begins with and how many bytes it occupies, so that a packet
 * can be cut into pieces. The mark at offset 10 chooses between two type tables: marked atoms
 * state their size, while the unmarked stream types have a fixed one. describeAtom uses the same
 * classification before it passes an atom on to the metadata parser.
 */
#include "decode/stream/stream_atom.h"

#include <string_view>

#include "container/format/k7z_format.h"
#include "decode/raw/raw_probes.h"
#include "metadata/metadata_store.h"

namespace k7z {
namespace {

constexpr size_t kMarkOffset = 10;
constexpr size_t kExponentOffset = 14;
constexpr size_t kVideoFlagsOffset = 84;
constexpr size_t kStreamOnlySize = 1024;

struct TypeRow {
  std::string_view start;  // of the type
  AtomKind kind;
};

// Those that are also found in files, and are marked "Z2".
constexpr TypeRow kFileTypes[] = {
    {"ZAV2", AtomKind::ClipHeader}, {"ZVP1", AtomKind::PixelMap},  {"ZVI", AtomKind::VideoFrame},
    {"ZVA", AtomKind::Audio},       {"ZVX", AtomKind::TrackItem},  {"ZAO", AtomKind::Trailer},
    {"ZII", AtomKind::VideoIndex},  {"ZIA", AtomKind::AudioIndex}, {"ZIX", AtomKind::TrackIndex},
    {"ZPAD", AtomKind::Padding},
};

constexpr TypeRow kStreamTypes[] = {
    {"ZFTH", AtomKind::Transfer}, {"ZSRF", AtomKind::Zsrf}, {"ZSIH", AtomKind::Zsih},
    {"ZSIF", AtomKind::Zsif},     {"ZSEF", AtomKind::Zsef},
};

// Rows match by prefix, so "ZVI" covers any fourth character. The first match wins, so a shorter
// prefix must not stand before a longer one that it begins.
AtomKind kindIn(std::span<const TypeRow> rows, ByteSpan head) {
  if (head.size() < kAtomHeadSize) return AtomKind::None;
  const std::string_view type(reinterpret_cast<const char*>(&head[4]), 4);
  for (const TypeRow& row : rows)
    if (type.starts_with(row.start)) return row.kind;
  return AtomKind::None;
}

// The exponent gives the alignment as a power of two: a size of 5000 with exponent 12 is rounded
// up to 8192. Limits on both keep the result below bit 31, which is the dropped flag.
std::optional<size_t> roundedSize(ByteSpan head) {
  if (head.size() <= kExponentOffset || head[kExponentOffset] > 30) return std::nullopt;
  // The flag is masked out so that a dropped frame still has a usable size.
  const uint64_t size = readBigEndian32(head.data()) & ~kDroppedFrameFlag;
  const uint64_t rounded = roundUp(size, uint64_t{1} << head[kExponentOffset]);
  if (size <= kExponentOffset || rounded >= kDroppedFrameFlag) return std::nullopt;
  return rounded;
}

}  // namespace

std::optional<AtomInfo> classifyAtom(ByteSpan bytes) {
  const bool marked = bytes.size() >= kMarkOffset + 2 && readBigEndian16(&bytes[kMarkOffset]) == kHeaderKindZ2;
  AtomKind kind = marked ? kindIn(kFileTypes, bytes) : kindIn(kStreamTypes, bytes);
  // Without a head of its own the run has no stated end, so it takes all the bytes given.
  if (kind == AtomKind::None || kind == AtomKind::Transfer) return AtomInfo{kind, bytes.size()};
  if (!marked) return AtomInfo{kind, kStreamOnlySize, kind == AtomKind::Zsif};

  // The flag can be seen only when more than 84 bytes are given, so a short first piece may be
  // classified as a plain clip header.
  if (kind == AtomKind::ClipHeader && bytes.size() > kVideoFlagsOffset &&
      (bytes[kVideoFlagsOffset] & kVideoHasPixelMap))
    kind = AtomKind::ClipHeaderWithPixelMap;
  const std::optional<size_t> size = roundedSize(bytes);
  return size ? std::optional(AtomInfo{kind, *size}) : std::nullopt;
}

void describeAtom(ByteSpan atom, MetadataStore* store) {
  if (!store) return;
  // The older timecode items yield to keys that are already there, which would be those of the stream's first frame.
  if (classifyAtom(atom).value_or(AtomInfo()).kind == AtomKind::VideoFrame && !isMarkedDropped(atom))
    for (const char* key : {"frame_edge_timecode", "frame_absolute_timecode"}) store->erase(key);
  try {
    // Its null store leaves the external pairs out. The returned status is ignored, as metadata is
    // optional here.
    ExternalSettings unwanted;
    parseHeaderAtomMetadata(atom, *store, unwanted);
  } catch (const BufferUnderrun&) {
    // The store keeps the items before the damaged one.
  }
}

}  // namespace k7z
