/*
 * Turns codec planes into a picture of JPEG 2000 tiles. The encoder cuts the planes into vertical
 * strips, encodes each strip as a camera stream of its own, makes a one-tile picture of that
 * stream and moves the tile into the final picture. Planes have half the mosaic's width and
 * height, so picture sizes, tile positions and tile margins count two mosaic samples for each
 * plane sample.
 */
#include "support/clip/jpeg2000_picture.h"

#include <algorithm>

namespace k7z::test {
namespace {

// Columns [first, first + width) and all rows, with `margin` more on every side; the picture's edge is repeated.
J2kPicture cutStrip(const CodecPlanes& source, int first, int width, int margin) {
  const int lastColumn = static_cast<int>(source.width) - 1;
  const int lastRow = static_cast<int>(source.height) - 1;
  J2kPicture strip{.width = width + 2 * margin, .height = lastRow + 1 + 2 * margin, .planes = {}};
  for (const size_t planeOfComponent : {1, 2, 0, 3}) {  // Components go G1, B, R, G2.
    const std::vector<uint16_t>& plane = source.planes[planeOfComponent];
    std::vector<float>& samples = strip.planes.emplace_back();
    samples.reserve(static_cast<size_t>(strip.width) * strip.height);
    for (int y = -margin; y <= lastRow + margin; ++y)
      for (int x = first - margin; x < first + width + margin; ++x) {
        const uint16_t code = plane[size_t{source.width} * std::clamp(y, 0, lastRow) + std::clamp(x, 0, lastColumn)];
        // Maps a code to the middle of its step within -0.5..0.5: 0 becomes just above -0.5, and
        // 32768 just above 0.
        samples.push_back((static_cast<float>(code) + 0.5f) / 65536 - 0.5f);
      }
  }
  return strip;
}

}  // namespace

CodedPicture jpeg2000Picture(const CameraStream& stream) {
  CodedPicture picture{.width = 2u * stream.width, .height = 2u * stream.height};
  picture.levels = static_cast<uint8_t>(stream.options.levels);
  picture.guardBits = static_cast<uint8_t>(stream.options.guardBits);
  picture.extended = stream.options.bitDepth == 16;
  picture.codestream = stream.codestream();
  // Copies no more than the shorter side holds, so surplus stream values are dropped and unfilled
  // entries keep their defaults.
  for (auto& values : picture.quantisation)
    std::copy_n(stream.quantisation.begin(), std::min(stream.quantisation.size(), values.size()), values.begin());

  CodedTile& tile = picture.tiles.emplace_back();
  tile.width = static_cast<uint16_t>(picture.width);
  for (const auto& chunks : stream.chunks) tile.components.push_back(jpeg2000Component(chunks));
  return picture;
}

FrameEncoder jpeg2000Encoder(const CameraStreamOptions& options, const TileLayout& layout) {
  // Captures copies, because the returned function outlives the arguments.
  return [options, layout](const CodecPlanes& planes) {
    const int width = static_cast<int>(planes.width);
    CodedPicture picture;
    std::vector<CodedTile> tiles;
    for (int t = 0; t < layout.tileCount; ++t) {
      // Rounding both ends the same way leaves no gap or overlap: 100 columns in 3 strips start at
      // 0, 33 and 66.
      const int first = width * t / layout.tileCount;
      const int end = width * (t + 1) / layout.tileCount;
      picture = jpeg2000Picture(encodeCameraStream(cutStrip(planes, first, end - first, layout.margin / 2), options));
      CodedTile& tile = tiles.emplace_back(std::move(picture.tiles[0]));
      tile.x = static_cast<uint16_t>(2 * first);
      tile.top = tile.bottom = tile.left = tile.right = layout.margin;
    }
    // `picture` still describes the last strip, margins included, so its size and tile list have
    // to be replaced.
    picture.width = 2 * planes.width;
    picture.height = 2 * planes.height;
    picture.interPlaneMode = planes.interPlaneMode;
    picture.tiles = std::move(tiles);
    return picture;
  };
}

}  // namespace k7z::test
