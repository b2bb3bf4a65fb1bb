/*
 * Cuts an image into tiles, spreads them over threads and passes their rows on through callbacks.
 * The row helpers go through forEachTile, whose tiles never overlap, so writePlanes needs no
 * locks. PlaneSource points straight into its planes, while ExtendedSource pads its inner source's
 * rows where a tile passes the edge.
 */
#include "rawproc/image_source.h"

#include <algorithm>

#include "runtime/job_engine.h"
#include "runtime/numbers.h"

namespace k7z {

// The margin is cut to the room there is before it is subtracted, since size_t would wrap: left 0
// stays 0.
Tile Tile::grown(size_t margin, ImageSize image) const {
  return {left - std::min(left, margin), top - std::min(top, margin), std::min(right + margin, image.width),
          std::min(bottom + margin, image.height)};
}

std::optional<Tile> Tile::sharedWith(const Tile& other) const {
  const Tile shared = {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                       std::min(bottom, other.bottom)};
  return shared.left < shared.right && shared.top < shared.bottom ? std::optional(shared) : std::nullopt;
}

bool forEachTile(ImageSize size, FunctionRef<void(const Tile&)> work) {
  const size_t across = ceilDiv(size.width, kTileSize.width), down = ceilDiv(size.height, kTileSize.height);
  return parallelFor(across * down, [&](size_t i) {
    // A width of 1000 makes three tiles across, the last of which starts at 992 and is 8 wide.
    const size_t left = i % across * kTileSize.width, top = i / across * kTileSize.height;
    work({left, top, std::min(left + kTileSize.width, size.width), std::min(top + kTileSize.height, size.height)});
  });
}

bool forEachSampleRow(const ImageSource& image, FunctionRef<void(const SampleRow&, RgbRow&)> work) {
  return forEachTile(image.size(), [&](const Tile& tile) {
    RgbRow scratch;
    image.readTile(tile, [&](const SampleRow& samples) { work(samples, scratch); });
  });
}

bool writePlanes(const ImageSource& source, const std::array<Plane<uint16_t>, 3>& planes) {
  return forEachSampleRow(source, [&](const SampleRow& row, RgbRow&) {
    for (size_t c = 0; c < 3; ++c) std::copy_n(row.channels[c], row.span.count, planes[c].row(row.span.y) + row.span.x);
  });
}

void PlaneSource::readTile(const Tile& tile, RowReceiver receive) const {
  for (size_t y = tile.top; y < tile.bottom; ++y) receive(rowOf(planes_, {tile.left, y, tile.width()}));
}

void ExtendedSource::readTile(const Tile& tile, RowReceiver receive) const {
  const auto [width, height] = inner_.size();
  // A tile wholly outside the inner image still needs a column or row to repeat, so the part
  // starts at the last one at the latest.
  const Tile part = {std::min(tile.left, width - 1), std::min(tile.top, height - 1), std::min(tile.right, width),
                     std::min(tile.bottom, height)};
  if (tile.right == part.right && tile.bottom == part.bottom) return inner_.readTile(tile, receive);

  RowBuffer<uint16_t> buffer{};
  inner_.readTile(part, [&](const SampleRow& row) {
    for (size_t c = 0; c < 3; ++c) {
      uint16_t* const end = std::copy_n(row.channels[c], part.width(), buffer[c]);
      std::fill(end, buffer[c] + tile.width(), end[-1]);
    }
    // The last inner row also serves the tile's rows below it. With 100 inner rows and a tile of
    // rows 110 to 119, row 99 is read once and handed on ten times.
    const size_t endRow = row.span.y + 1 == part.bottom ? tile.bottom : row.span.y + 1;
    for (size_t y = std::max(row.span.y, tile.top); y < endRow; ++y)
      receive({{tile.left, y, tile.width()}, buffer.from(0)});
  });
}

}  // namespace k7z
