/*
 * Builds one-tile pictures and lays out their bytes: a header, the tile table, the component
 * lengths and then the streams.
 */
#include "support/whole_frame_part.h"

#include "support/clip/byte_writer.h"

namespace k7z::test {
namespace {

// A wavelet stream opens with its plane size, levels, scale mode and quantisers; for another codec
// it is the component's data alone.
Bytes tileStream(const CodedPicture& picture, const CodedTile& tile) {
  clip::ByteWriter out;
  if (picture.codec == PictureCodec::Wavelet) {
    out.u16(tile.width / 2).u16((tile.top + picture.height + tile.bottom) / 2).u8(picture.levels).u8(picture.guardBits);
    for (const uint16_t quantiser : picture.quantisation[0]) out.u16Little(quantiser);
  }
  return out.bytes(tile.components.at(0).data).take();
}

}  // namespace

CodedPicture wholeFramePicture(PictureCodec codec, int planeWidth, int planeHeight, CodedComponent component) {
  CodedPicture picture{.codec = codec, .width = 2u * planeWidth, .height = 2u * planeHeight};
  picture.tiles.push_back({.width = static_cast<uint16_t>(picture.width), .components = {std::move(component)}});
  return picture;
}

Bytes wholeFramePart(const CodedPicture& picture) {
  clip::ByteWriter out;
  out.u8(picture.tiles.size()).u8(static_cast<uint8_t>(picture.codec)).u16(picture.width).u16(picture.height);
  for (const CodedTile& tile : picture.tiles)
    out.u16(tile.x).u32(tileStream(picture, tile).size()).u8(tile.top).u8(tile.bottom).u8(tile.left).u8(tile.right);
  out.u8(1).u8(0).u16(1);
  // These lengths count the component's data only, while those in the tile table also include what
  // tileStream puts before it.
  for (const CodedTile& tile : picture.tiles) out.u32(tile.components.at(0).data.size());
  for (const CodedTile& tile : picture.tiles) out.bytes(tileStream(picture, tile));
  return out.take();
}

}  // namespace k7z::test
