// Walks a tile's packets in the order of its progressions (ISO 15444-1 B.12).
#pragma once

#include <span>

#include "codecs/jpeg2000/packet_reader.h"

namespace k7z::j2k {

// The part of a tile that is to be decoded.
struct Selection {
  int components = 0;  // The first so many.
  int discard = 0;     // Levels.

  int resolutionsOf(const ComponentCoding& coding) const { return coding.style.levels + 1 - discard; }
};

// Whether each tile-part holds exactly one component, resolution after resolution, as in version 5 and 6 frames. The
// components can then be read at the same time, and each reading ends where the discarded levels begin.
bool hasOnePartPerComponent(const Tile& tile);

// Reads the packets of `components`, which are numbered from `firstComponent`, until all the selected ones are in.
void readPackets(PacketReader& reader, const Tile& tile, std::span<const TileComponent> components, int firstComponent,
                 const Selection& selection);

}  // namespace k7z::j2k
