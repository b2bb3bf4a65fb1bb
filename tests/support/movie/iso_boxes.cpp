/*
 * Builds boxes from the inside out: children are finished byte strings, so the length of a box is
 * known when its header is written. fullBox puts the version and flags before the payload and
 * leaves the rest to box. trakBox nests the tables of sampleTable in the track's headers; it
 * writes chunk offsets as given, so they must already count from the start of the file.
 */
#include "support/movie/iso_boxes.h"

#include <bit>

#include "support/clip/byte_writer.h"

namespace k7z::test::movie {
namespace {

using clip::ByteWriter;

uint32_t countOf(const auto& entries) { return static_cast<uint32_t>(entries.size()); }

Bytes sampleTable(const Track& track) {
  ByteWriter runs;
  // The last number selects the sample description, of which stsd holds just one.
  for (const Track::Run& run : track.runs) runs.u32(run.firstChunk).u32(run.samplesPerChunk).u32(1);
  ByteWriter offsets;
  for (const uint64_t offset : track.offsets) track.wideOffsets ? offsets.u64(offset) : offsets.u32(offset);
  // A uniform size of 0 tells the reader that a table of sizes follows, so `sizes` should be empty
  // if the size is uniform.
  const uint32_t sampleCount = track.uniformSize ? track.uniformCount : countOf(track.sizes);
  return box("stbl",
             {fullBox("stsd", 0, {u32s({1}), track.sampleEntry}), fullBox("stts", 0, {u32s({1, sampleCount, 1})}),
              fullBox("stsc", 0, {u32s({countOf(track.runs)}), runs.take()}),
              fullBox("stsz", 0, {u32s({track.uniformSize, sampleCount}), u32s(track.sizes)}),
              fullBox(track.wideOffsets ? "co64" : "stco", 0, {u32s({countOf(track.offsets)}), offsets.take()})});
}

}  // namespace

Bytes join(Parts parts) {
  ByteWriter out;
  for (const Bytes& part : parts) out.bytes(part);
  return out.take();
}

Bytes u16s(const std::vector<uint16_t>& values) {
  ByteWriter out;
  for (const uint16_t value : values) out.u16(value);
  return out.take();
}

Bytes u32s(const std::vector<uint32_t>& values) {
  ByteWriter out;
  for (const uint32_t value : values) out.u32(value);
  return out.take();
}

Bytes u64s(const std::vector<uint64_t>& values) {
  ByteWriter out;
  for (const uint64_t value : values) out.u64(value);
  return out.take();
}

Bytes f32s(const std::vector<float>& values) {
  ByteWriter out;
  for (const float value : values) out.u32(std::bit_cast<uint32_t>(value));
  return out.take();
}

Bytes box(std::string_view type, Parts payload) {
  const Bytes body = join(payload);
  // The size counts its own 4 bytes and the 4 of the type: a payload of 12 gives 20.
  return ByteWriter().u32(8 + body.size()).text(type).bytes(body).take();
}

Bytes fullBox(std::string_view type, uint32_t versionAndFlags, Parts payload) {
  return box(type, {u32s({versionAndFlags}), join(payload)});
}

// A 32-bit size of 1 announces the 64-bit one, which must include these 16 bytes.
Bytes longHeader(std::string_view type, uint64_t size) { return ByteWriter().u32(1).text(type).u64(size).take(); }

Bytes trakBox(const Track& track) {
  // Flag 1 says that the media is in this same file, so no location follows.
  const Bytes dinf = box("dinf", {fullBox("dref", 0, {u32s({1}), fullBox("url ", 1)})});
  return box("trak",
             {fullBox("tkhd", 3, {u32s({0, 0, track.id}), zeros(60), u32s({track.width, track.height})}),
              box("mdia", {fullBox("mdhd", 0, {u32s({0, 0, track.timescale, 0, 0})}), fullBox("hdlr", 0, {zeros(21)}),
                           box("minf", {track.mediaHeader, dinf, sampleTable(track)})})});
}

}  // namespace k7z::test::movie
