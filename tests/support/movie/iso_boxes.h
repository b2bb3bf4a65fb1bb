// Writes ISO 14496-12 boxes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "support/test_data.h"

namespace k7z::test::movie {

using Parts = std::initializer_list<Bytes>;

Bytes join(Parts parts);
inline Bytes zeros(size_t count) { return Bytes(count); }

// Big-endian numbers.
Bytes u16s(const std::vector<uint16_t>& values);
Bytes u32s(const std::vector<uint32_t>& values);
Bytes u64s(const std::vector<uint64_t>& values);
Bytes f32s(const std::vector<float>& values);

Bytes box(std::string_view type, Parts payload = {});
Bytes fullBox(std::string_view type, uint32_t versionAndFlags, Parts payload = {});
// A header alone, in the 64-bit form.
Bytes longHeader(std::string_view type, uint64_t size);

// A track with all that a reader needs to find its samples.
struct Track {
  struct Run {
    uint32_t firstChunk;
    uint32_t samplesPerChunk;
  };

  uint32_t id = 1;
  Bytes mediaHeader = fullBox("vmhd", 1, {zeros(8)});
  Bytes sampleEntry = box("QRIX", {zeros(78)});
  uint32_t timescale = 24000;
  uint32_t width = 0;  // 16.16
  uint32_t height = 0;
  uint32_t uniformSize = 0;
  uint32_t uniformCount = 0;
  std::vector<uint32_t> sizes = {};  // if there is no uniform size
  std::vector<Run> runs = {{1, 1}};
  std::vector<uint64_t> offsets = {};
  bool wideOffsets = true;
};

Bytes trakBox(const Track& track);
inline Bytes soundHeader() { return fullBox("smhd", 0, {zeros(4)}); }

}  // namespace k7z::test::movie
