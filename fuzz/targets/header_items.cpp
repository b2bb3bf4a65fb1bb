// The data is a block of tagged items, or with an odd variant the payload of a pixel map.
#include "decode/clip/as_shot_settings.h"
#include "decode/clip/pixel_fix_list.h"
#include "decode/color/decode_context.h"
#include "harness.h"
#include "metadata/header/header_tags.h"
#include "metadata/metadata_store.h"
#include "runtime/byte_buffer.h"
#include "seed_clips.h"
#include "support/clip/byte_writer.h"

namespace k7z::fuzz {
namespace {

using test::ClipTags;

// What the header atom would have said.
ClipInfo chosenHeader(const Input& input) {
  constexpr uint16_t kVersions[] = {0x602, 0x601, 0x600, 0x50B, 0x503, 0x500, 0x401, 0x300, 0x205};
  constexpr uint32_t kSides[] = {4096, 2160, 8192, 3072, 5120, 1, 0, 16384};
  constexpr float kRates[] = {23.976f, 0, 120, 4e9f};
  ClipInfo info;
  info.headerVersion = input.pick(kIndex, kVersions);
  info.cameraModelId = input.choices[kVariant] / 2;
  info.recording.width = input.pick(kSize, kSides);
  info.recording.height = input.pick(kLayout, kSides);
  info.recording.frameRate = input.pick(kLook, kRates);
  info.look.exposureMode = input.choices[kLook] / 4 % 4;
  return info;
}

bool decodeItems(const Input& input) try {
  ClipInfo info = chosenHeader(input);
  MetadataStore store;
  MetadataStore external;
  if (!decodeHeaderTags(info, store, &external, input.data, info.headerVersion)) return false;
  loadDefaultProcessingRecord(info, store);
  DecodeContextRecord context;
  fillDecodeContextRecord(info, context);
  return true;
} catch (const BufferUnderrun&) {
  return false;
}

bool decodePixelMap(const Input& input) {
  const std::optional<PixelMap> map = PixelMap::decode(input.data);
  return map && PixelFixList::build({}, *map, 4096, 2160);
}

bool decodeItemsOrMap(const Input& input) {
  return input.choices[kVariant] % 2 ? decodePixelMap(input) : decodeItems(input);
}

// Four entries on a 10 x 5 grid, with a prefix code for the levels and one for the gaps.
Bytes compressedPixelMap() {
  const Bytes levels = {0x47, 0x4B, 0x7E, 0x25, 0x80};
  const Bytes gaps = {0x36, 0x1E, 0x28};
  test::clip::ByteWriter out;
  out.zeros(56).u16(2).u16(0).u16(2).u16(1).u32(0).u16(10).u16(5).u32(4095).u32(4).zeros(16);
  return out.u32(levels.size()).u32(gaps.size()).u32(3).u32(0xFFFFFFFF).zeros(8).bytes(levels).bytes(gaps).take();
}

Seeds seeds() {
  constexpr uint16_t kLastItem = 263;
  constexpr uint16_t kItemsInASeed = 6;
  const ClipTags sensor = ClipTags().u8(67, 6).u32(72, 7).floats(139, std::vector<float>(45, 0.5f));
  const Bytes plainMap = test::pixelMapAtom({.pictures = seedClips()[0].pictures, .pixelMap = {{.points = {{3, 4}}}}});
  Seeds all = {{ClipTags(sensor).merge(paintTags()).bytes(), {10}},
               {compressedPixelMap(), {1}},
               {Bytes(plainMap.begin() + 8, plainMap.end()), {1}}};
  // Every item, as a text that is long enough to be read as 30 floats too.
  for (uint16_t first = 0; first <= kLastItem; first += kItemsInASeed) {
    ClipTags tags;
    for (uint16_t id = first; id < first + kItemsInASeed; ++id) tags.text(id, "01:02:03:04" + std::string(109, '?'));
    all.push_back({tags.merge(sensor).bytes(), {10, 0, 1, 0, static_cast<uint8_t>(first % 4)}});
  }
  return all;
}

const Target kHeaderItems("header_items", decodeItemsOrMap, seeds);

}  // namespace
}  // namespace k7z::fuzz
