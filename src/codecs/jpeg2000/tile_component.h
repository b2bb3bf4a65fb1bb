// How one component of one tile divides into resolutions, bands, precincts and code-blocks (ISO 15444-1 B.5 to B.7).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "codecs/jpeg2000/arena.h"
#include "codecs/jpeg2000/code_block.h"
#include "codecs/jpeg2000/codestream.h"
#include "codecs/jpeg2000/tag_tree.h"

namespace k7z::j2k {

struct Band {
  Rect area;
  int planes = 0;
  float step = 0;  // Of the quantiser, the picture's range being 1.
  int blockWidthLog = 0;
  int blockHeightLog = 0;
  Rect blockGrid;
  std::span<CodeBlock> blocks;

  std::span<CodeBlock> blockRow(int64_t row) const {
    return blocks.subspan(size_t((row - blockGrid.y0) * blockGrid.width()), size_t(blockGrid.width()));
  }
};

struct PrecinctBand {
  const Band* band = nullptr;
  Rect blockGrid;  // Its share of the band's; may be empty.
  TagTree firstLayers;
  TagTree missingPlanes;
};

struct Precinct {
  int64_t x = 0;  // Where it starts in the tile, at full resolution.
  int64_t y = 0;
  int layersRead = 0;
  std::span<PrecinctBand> bands;
};

struct Resolution {
  Rect area;
  std::span<Band> bands;  // LL for the lowest resolution, else HL, LH and HH.
  std::span<Precinct> precincts;
};

struct TileComponent {
  const ComponentCoding* coding = nullptr;
  std::span<Resolution> resolutions;  // From the lowest up.
};

// What laying out the whole component costs, in items of about a block's size.
int64_t countLayoutItems(const Rect& tile, const ComponentStyle& style);

// Lays out the lowest `resolutionCount` resolutions, with every block still empty.
TileComponent layOutComponent(const Rect& tile, const ComponentCoding& coding, int resolutionCount, Arena& arena);

}  // namespace k7z::j2k
