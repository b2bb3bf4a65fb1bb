// Recognising the atoms of a camera's stream by their first bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/byte_buffer.h"

namespace k7z {

class MetadataStore;

enum class AtomKind {
  None = 0,  // as a rule, the middle of an atom
  Transfer = 1,
  ClipHeader = 2,
  ClipHeaderWithPixelMap = 3,
  PixelMap = 4,
  Zsrf = 5,  // The four kinds named after their types exist only in streams, and carry nothing for us.
  Zsih = 6,
  VideoFrame = 7,
  Zsif = 8,
  Audio = 9,
  TrackItem = 10,
  Trailer = 11,
  Zsef = 12,
  VideoIndex = 14,
  AudioIndex = 15,
  TrackIndex = 16,
  Padding = 17,
};

struct AtomInfo {
  AtomKind kind = AtomKind::None;
  size_t occupiedSize = 0;  // with padding; all the bytes given, if the atom does not say
  bool skipRest = false;    // of the packet
};

// Nothing for the head of a known type that is cut short, or whose size or alignment is impossible. The occupied size
// is 0 only for empty bytes.
std::optional<AtomInfo> classifyAtom(ByteSpan bytes);

// Bit 31 of the size word.
inline bool isMarkedDropped(ByteSpan atom) { return (atom.front() & 0x80) != 0; }

// Puts the atom's metadata into the store, if there is one. Damaged items never stop a recording.
void describeAtom(ByteSpan atom, MetadataStore* store);

}  // namespace k7z
