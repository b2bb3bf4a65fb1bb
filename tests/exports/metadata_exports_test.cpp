/*
 * Checks how the metadata store calls answer when there is nothing to return. A new, empty store
 * still calls the sink once per request, with empty text, while a handle that is null or has a
 * wrong size gives zero results and leaves the sink uncalled.
 */
#include <gtest/gtest.h>
#include <k7z/k7z.h>

#include "support/host.h"

namespace k7z::test {
namespace {

TEST(MetadataExports, ANewStoreIsEmptyAndStillAnswersItsSink) {
  MetadataStoreHandle* store = K7Z_BAB();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(std::pair(store->version, store->size), std::pair(1u, 16u));
  EXPECT_EQ(K7Z_BAC(store), 0u);
  EXPECT_EQ(K7Z_BAL(store, "iso"), METADATA_TYPE_NONE);
  EXPECT_FALSE(K7Z_BAD(store, nullptr));
  TextSink sink;
  K7Z_BAE(store, 0, &sink);
  K7Z_BAH(store, nullptr, &sink);
  K7Z_BAI(store, 0, &sink);
  EXPECT_EQ(sink.calls, 3);
  EXPECT_EQ(sink.text, "");
  K7Z_BAA(store);
}

TEST(MetadataExports, ABadHandleIsNotTouched) {
  // The size is one short of the 16 that a real handle declares; following the pointer 8 would
  // crash.
  MetadataStoreHandle bad{1, 15, reinterpret_cast<void*>(8)};
  for (MetadataStoreHandle* handle : {&bad, static_cast<MetadataStoreHandle*>(nullptr)}) {
    EXPECT_EQ(K7Z_BAC(handle) + K7Z_BAD(handle, "a") + K7Z_BAF(handle, "a") + K7Z_BAG(handle, 0), 0u);
    EXPECT_EQ(K7Z_BAJ(handle, "a") + K7Z_BAK(handle, 0), 0);
    EXPECT_EQ(K7Z_BAL(handle, "a") + K7Z_BAM(handle, 0), METADATA_TYPE_NONE);
    TextSink sink;
    K7Z_BAE(handle, 0, &sink);
    K7Z_BAH(handle, "a", &sink);
    K7Z_BAI(handle, 0, &sink);
    EXPECT_EQ(sink.calls, 0);
    K7Z_BAA(handle);
  }
}

}  // namespace
}  // namespace k7z::test
