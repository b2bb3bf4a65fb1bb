/*
 * Lays out one component of a tile as resolutions, bands, precincts and code-blocks, with the
 * arrays taken from an arena. ResolutionShape does the arithmetic on rectangles and allocates
 * nothing, so countLayoutItems can price a layout without building it. layOutComponent works
 * downwards: each resolution fills its bands and their blocks first, then its precincts, whose
 * PrecinctBands point at those bands. The component also keeps a pointer to the coding parameters,
 * which must outlive it.
 */
#include "codecs/jpeg2000/tile_component.h"

#include <cmath>

namespace k7z::j2k {
namespace {

// The shapes of one resolution, before anything is allocated.
struct ResolutionShape {
  // A precinct size has the width's exponent in its low four bits and the height's above: 0x76
  // means 64 by 128. Above the lowest resolution a precinct covers half of that in each band, 32
  // by 64, and a block may not exceed it, so nominal 64 by 64 blocks shrink to 32 by 64.
  ResolutionShape(const Rect& tile, const ComponentStyle& style, int resolution)
      : number(resolution),
        reduction(style.levels - resolution),
        area(tile.reduced(reduction)),
        precinctWidthLog(style.precinctSizes[size_t(resolution)] & 15),
        precinctHeightLog(style.precinctSizes[size_t(resolution)] >> 4),
        bandShift(resolution > 0 ? 1 : 0),
        blockWidthLog(std::min(style.blockWidthLog, precinctWidthLog - bandShift)),
        blockHeightLog(std::min(style.blockHeightLog, precinctHeightLog - bandShift)) {}

  size_t bandCount() const { return number > 0 ? 3 : 1; }
  Orientation orientation(size_t band) const { return number > 0 ? static_cast<Orientation>(band + 1) : kLL; }
  Rect precinctGrid() const { return area.cells(precinctWidthLog, precinctHeightLog); }
  Rect blockGrid(size_t band) const { return bandArea(band).cells(blockWidthLog, blockHeightLog); }

  // Low-pass samples come from the even coordinates, high-pass ones from the odd.
  Rect bandArea(size_t band) const {
    // Bit 0 of an orientation marks horizontal high-pass and bit 1 vertical. For x from 0 to 5 the
    // low band spans 0 to 3 (samples 0, 2, 4); the high one, shifted to -1 to 4, spans 0 to 2
    // (samples 1, 3).
    const int highX = orientation(band) & 1;
    const int highY = orientation(band) >> 1;
    return Rect{area.x0 - highX, area.y0 - highY, area.x1 - highX, area.y1 - highY}.reduced(bandShift);
  }

  // The constructor's initialisers read members declared earlier, so this order matters: area
  // needs reduction, and the block sizes need the precinct sizes and bandShift.
  int number;
  int reduction;
  Rect area;
  int precinctWidthLog;
  int precinctHeightLog;
  int bandShift;
  int blockWidthLog;
  int blockHeightLog;
};

void setQuantiser(Band& band, const Quantisation& quantisation, int resolution, Orientation orientation) {
  const int finerLevels = std::max(resolution - 1, 0);
  // Resolution 0 uses entry 0, resolution 1 entries 1 to 3, resolution 2 entries 4 to 6. Derived
  // quantisation has entry 0 alone, and its exponent drops by one for each finer level.
  const int value = quantisation.values[quantisation.derived ? 0 : size_t(3 * finerLevels + orientation)];
  const int exponent = std::max((value >> 11) - (quantisation.derived ? finerLevels : 0), 0);
  const int gain = (orientation & 1) + (orientation >> 1);
  band.planes = quantisation.guardBits + exponent - 1;
  // The low 11 bits are the mantissa. With exponent 8, mantissa 1024 and gain 2 (HH), the step is
  // 1.5 / 64.
  band.step = std::ldexp(1 + static_cast<float>(value & 2047) / 2048, gain - exponent);
}

Band layOutBand(const ResolutionShape& shape, size_t number, const ComponentCoding& coding, Arena& arena) {
  Band band;
  band.area = shape.bandArea(number);
  band.blockWidthLog = shape.blockWidthLog;
  band.blockHeightLog = shape.blockHeightLog;
  band.blockGrid = shape.blockGrid(number);
  band.blocks = arena.make<CodeBlock>(size_t(band.blockGrid.area()));
  setQuantiser(band, coding.quantisation, shape.number, shape.orientation(number));

  // Blocks are stored row by row, as Band::blockRow expects.
  auto block = band.blocks.begin();
  for (int64_t row = band.blockGrid.y0; row < band.blockGrid.y1; ++row) {
    for (int64_t column = band.blockGrid.x0; column < band.blockGrid.x1; ++column, ++block) {
      // Blocks at the band's edges are cut: a band from x = 10 to 100 with 64-wide blocks gets
      // widths 54 and 36.
      const Rect area = band.area & Rect::cell(column, row, band.blockWidthLog, band.blockHeightLog);
      block->width = static_cast<uint16_t>(area.width());
      block->height = static_cast<uint16_t>(area.height());
      block->orientation = shape.orientation(number);
      block->style = coding.style.blockStyle;
    }
  }
  return band;
}

PrecinctBand layOutPrecinctBand(const Band& band, const Rect& cell, Arena& arena) {
  const Rect grid = (band.area & cell).cells(band.blockWidthLog, band.blockHeightLog);
  // Called twice below, so that each tree gets nodes of its own; a precinct without blocks in this
  // band takes none.
  const auto tree = [&] {
    if (grid.empty()) return TagTree();
    return TagTree(grid.width(), grid.height(),
                   arena.make<TagTree::Node>(TagTree::nodeCount(grid.width(), grid.height())));
  };
  return {&band, grid, tree(), tree()};
}

Resolution layOutResolution(const Rect& tile, const ComponentCoding& coding, int number, Arena& arena) {
  const ResolutionShape shape(tile, coding.style, number);
  const Rect grid = shape.precinctGrid();
  const Resolution resolution{shape.area, arena.make<Band>(shape.bandCount()),
                              arena.make<Precinct>(size_t(grid.area()))};
  for (size_t b = 0; b < shape.bandCount(); ++b) resolution.bands[b] = layOutBand(shape, b, coding, arena);

  auto precinct = resolution.precincts.begin();
  for (int64_t row = grid.y0; row < grid.y1; ++row) {
    for (int64_t column = grid.x0; column < grid.x1; ++column, ++precinct) {
      const Rect cell = Rect::cell(column, row, shape.precinctWidthLog, shape.precinctHeightLog);
      // The first cell can begin before the tile. With reduction 2, a cell at 384 maps to 1536, so
      // a tile starting at 1600 gives 1600.
      precinct->x = std::max(tile.x0, cell.x0 << shape.reduction);
      precinct->y = std::max(tile.y0, cell.y0 << shape.reduction);
      precinct->bands = arena.make<PrecinctBand>(shape.bandCount());
      for (size_t b = 0; b < shape.bandCount(); ++b)
        precinct->bands[b] = layOutPrecinctBand(resolution.bands[b], cell.reduced(shape.bandShift), arena);
    }
  }
  return resolution;
}

}  // namespace

int64_t countLayoutItems(const Rect& tile, const ComponentStyle& style) {
  constexpr int64_t kItemsPerPrecinct = 8;
  int64_t count = 0;
  for (int number = 0; number <= style.levels; ++number) {
    const ResolutionShape shape(tile, style, number);
    // 2 by 3 precincts with 20 blocks in all add 8 * 7 + 20 = 76.
    count += kItemsPerPrecinct * (1 + shape.precinctGrid().area());  // A resolution costs about as much.
    for (size_t b = 0; b < shape.bandCount(); ++b) count += shape.blockGrid(b).area();
  }
  return count;
}

// resolutionCount may be at most the style's levels + 1, or the reduction would turn negative.
TileComponent layOutComponent(const Rect& tile, const ComponentCoding& coding, int resolutionCount, Arena& arena) {
  const TileComponent component{&coding, arena.make<Resolution>(size_t(resolutionCount))};
  for (int number = 0; number < resolutionCount; ++number)
    component.resolutions[size_t(number)] = layOutResolution(tile, coding, number, arena);
  return component;
}

}  // namespace k7z::j2k
