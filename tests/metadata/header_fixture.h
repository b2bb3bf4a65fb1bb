#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "metadata/clip_info.h"
#include "metadata/header/header_tags.h"
#include "metadata/metadata_store.h"
#include "support/clip/clip_tags.h"

namespace k7z::test {

using Tags = ClipTags;

// A key with its expected value, whose C++ type is the item type expected. Without a value the key must be absent.
struct Key {
  std::string name;
  std::variant<std::monostate, unsigned, std::string, float> value{};
};
using Keys = std::vector<Key>;

inline void expectKeys(const MetadataStore& store, const Keys& keys) {
  for (const Key& key : keys) {
    SCOPED_TRACE(key.name);
    EXPECT_EQ(store.item(key.name).type(), key.value.index());
    if (const auto* number = std::get_if<unsigned>(&key.value)) {
      EXPECT_EQ(store.getInt(key.name), *number);
    }
    if (const auto* text = std::get_if<std::string>(&key.value)) {
      EXPECT_EQ(store.getString(key.name), *text);
    }
    if (const auto* real = std::get_if<float>(&key.value)) {
      EXPECT_FLOAT_EQ(store.getFloat(key.name), *real);
    }
  }
}

// A clip as its header atom leaves it, ready for its items.
struct Header {
  explicit Header(uint16_t version = 0x600, uint32_t width = 0, uint32_t height = 0) {
    info.headerVersion = version;
    info.recording.width = width;
    info.recording.height = height;
  }

  bool decode(const Bytes& block) { return decodeHeaderTags(info, store, &external, block, info.headerVersion); }
  bool decode(const Tags& tags) { return decode(tags.bytes(info.headerVersion)); }

  ClipInfo info;
  MetadataStore store;
  MetadataStore external;
};

struct KeyCase {
  Tags tags;
  Keys keys;
  Header header = Header();
};

inline void expectKeyCases(const std::vector<KeyCase>& cases) {
  for (size_t row = 0; row < cases.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    Header header = cases[row].header;
    EXPECT_TRUE(header.decode(cases[row].tags));
    expectKeys(header.store, cases[row].keys);
  }
}

inline ClipInfo infoAfter(const Tags& tags, Header header = Header()) {
  EXPECT_TRUE(header.decode(tags));
  return header.info;
}

// A sensor without a built-in calibration, with the one that its camera would record.
inline Tags calibratedSensor(uint8_t code) { return Tags().u8(67, code).floats(139, std::vector<float>(45, 0.5f)); }

}  // namespace k7z::test
