#pragma once

#include <k7z/metadata.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace k7z {

// One typed value. Each type can be viewed as either of the others.
class MetadataItem {
 public:
  MetadataItem() = default;  // no item: every view is empty
  explicit MetadataItem(uint32_t value) : value_(value) {}
  explicit MetadataItem(std::string text) : value_(std::move(text)) {}
  explicit MetadataItem(float value) : value_(value) {}

  MetadataItemType type() const;
  // A float is rounded and saturates. A text gives its length in bytes, not the number that it spells.
  uint32_t asInt() const;
  // A float has six significant digits.
  std::string asString() const;
  // A text gives its length in bytes.
  float asFloat() const;

  bool operator==(const MetadataItem&) const = default;

 private:
  std::variant<std::monostate, uint32_t, std::string, float> value_;
};

// The keyed metadata of a clip or a frame, in key order. Keys match without regard to case and keep the spelling
// under which they were first set. A setter replaces an item of any type; keys that begin "DEBUG_" are never stored.
// Getters never fail: an absent key or index gives 0 or an empty text. Not thread-safe.
class MetadataStore {
 public:
  void setInt(std::string_view key, uint32_t value);
  void setFloat(std::string_view key, float value);
  // The text ends at its first NUL, if it has one.
  void setString(std::string_view key, std::string_view text);
  // Keeps every byte of the text.
  void setStdString(std::string_view key, std::string text);
  // Stored as decimal text, since an integer item has only 32 bits.
  void setUInt64(std::string_view key, uint64_t value);
  void erase(std::string_view key);
  // Drops every key that cannot change from frame to frame, unless FLAG_PRUNE_FRAME_METADATA is off.
  void pruneToFrameKeys();

  bool has(std::string_view key) const { return items_.contains(key); }
  const MetadataItem& item(std::string_view key) const;
  uint32_t getInt(std::string_view key) const { return item(key).asInt(); }
  float getFloat(std::string_view key) const { return item(key).asFloat(); }
  std::string getString(std::string_view key) const { return item(key).asString(); }

  size_t count() const { return items_.size(); }
  std::string keyAt(uint64_t index) const;
  const MetadataItem& itemAt(uint64_t index) const;

 private:
  struct KeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using Items = std::map<std::string, MetadataItem, KeyLess>;

  void set(std::string_view key, MetadataItem value);
  Items::const_iterator entryAt(uint64_t index) const;

  Items items_;
};

// True for a null handle too: this is the check for a store that a request may leave out.
bool isValidMetadataStoreHandle(const MetadataStoreHandle* handle);

// The store behind a host's handle; null when the handle is null or its header is wrong.
MetadataStore* storeOf(const MetadataStoreHandle* handle);

}  // namespace k7z
