/*
 * Checks how a metadata item is seen as integer, text and float, and how a store of such items
 * orders, matches, filters and prunes its keys. The store tests fill a store through its setters
 * and read the keys back by index, so their order is checked along with their presence.
 */
#include "metadata/metadata_store.h"

#include <gmock/gmock.h>

#include <cmath>

#include "runtime/feature_flags.h"

namespace k7z {
namespace {

using testing::ElementsAre;

std::vector<std::string> keysOf(const MetadataStore& store) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < store.count(); ++i) keys.push_back(store.keyAt(i));
  return keys;
}

TEST(MetadataItem, Views) {
  // A string counts as its length in both numeric views. A float is rounded and held to the range
  // of uint32_t: 23.976 gives 24, -0.7 gives 0 and 5e9 gives 4294967295.
  const std::tuple<MetadataItem, uint32_t, std::string, float> cases[] = {
      {MetadataItem(), 0, "", 0},
      {MetadataItem(4294967295u), 4294967295, "4294967295", 4294967296.f},
      {MetadataItem("800"), 3, "800", 3},
      {MetadataItem(2.5f), 3, "2.5", 2.5f},
      {MetadataItem(-0.7f), 0, "-0.7", -0.7f},
      {MetadataItem(23.976f), 24, "23.976", 23.976f},
      {MetadataItem(1234567.f), 1234567, "1.23457e+06", 1234567},
      {MetadataItem(1e-7f), 0, "1e-07", 1e-7f},
      {MetadataItem(5e9f), 4294967295, "5e+09", 5e9f},
  };
  for (const auto& [item, asInt, asString, asFloat] : cases)
    EXPECT_EQ(std::tuple(item.asInt(), item.asString(), item.asFloat()), std::tuple(asInt, asString, asFloat));
  // NaN is not equal to itself, so its float view would fail as a row of the table.
  EXPECT_EQ(MetadataItem(NAN).asInt(), 0u);
}

TEST(MetadataStore, KeysIgnoreCaseAndKeepTheirFirstSpelling) {
  MetadataStore store;
  for (const char* key : {"b", "A", "c", "a_b", "ab", "\xE9"}) store.setString(key, key);
  store.setInt("a", 5);
  store.erase("C");
  store.erase("absent");
  // In lower case '_' (0x5F) sorts before 'b' (0x62), while in upper case it would follow 'B', so
  // a_b before ab shows which case is compared. The byte 0xE9 comes last because bytes compare as
  // unsigned.
  EXPECT_THAT(keysOf(store), ElementsAre("A", "a_b", "ab", "b", "\xE9"));
  EXPECT_EQ(store.itemAt(0), MetadataItem(5u));
  EXPECT_EQ(store.getString("A_B"), "a_b");
  EXPECT_EQ(store.itemAt(5).type(), METADATA_TYPE_NONE);
  EXPECT_EQ(store.keyAt(UINT64_MAX), "");
}

TEST(MetadataStore, DebugKeysAreNeitherStoredNorAnswered) {
  MetadataStore store;
  store.setInt("DEBUG_a", 1);
  store.setInt("debug_b", 2);
  EXPECT_THAT(keysOf(store), ElementsAre("debug_b"));
  // The prefix is matched with its case, so this finds nothing although debug_b holds 2 and other
  // keys ignore case.
  EXPECT_EQ(store.getInt("DEBUG_b"), 0u);
}

TEST(MetadataStore, PruningKeepsFrameKeysAsTheyAreSpelt) {
  MetadataStore store;
  for (const char* key : {"ISO", "frame_timestamp", "sensor_name", "white_balance_tint"}) store.setInt(key, 1);
  // With the flag at 0 pruning is a no-op, and all four keys stay.
  setFeatureFlag(FLAG_PRUNE_FRAME_METADATA, 0);
  store.pruneToFrameKeys();
  EXPECT_EQ(store.count(), 4u);
  setFeatureFlag(FLAG_PRUNE_FRAME_METADATA, 1);
  store.pruneToFrameKeys();
  EXPECT_THAT(keysOf(store), ElementsAre("frame_timestamp", "white_balance_tint"));
}

}  // namespace
}  // namespace k7z
