#include <k7z/metadata.h>

#include <memory>

#include "frame/guard.h"
#include "metadata/metadata_store.h"

namespace k7z {
namespace {

const MetadataStore& storeOrEmpty(const MetadataStoreHandle* handle) {
  static const MetadataStore kEmpty;
  const MetadataStore* store = storeOf(handle);
  return store ? *store : kEmpty;
}

const MetadataItem& itemUnder(const MetadataStoreHandle* handle, const char* key) {
  return storeOrEmpty(key ? handle : nullptr).item(key ? key : "");
}

const MetadataItem& itemAt(const MetadataStoreHandle* handle, uint64_t index) {
  return storeOrEmpty(handle).itemAt(index);
}

template <class Operation>
void giveStoreText(const MetadataStoreHandle* handle, StringSink* sink, Operation operation) {
  if (hasHeader(handle, METADATA_STORE_HANDLE_VERSION)) giveText(sink, operation);
}

}  // namespace
}  // namespace k7z

using namespace k7z;

MetadataStoreHandle* K7Z_BAB() {
  return guarded<MetadataStoreHandle*>(nullptr, [] {
    auto store = std::make_unique<MetadataStore>();
    // The handle is allocated before its fields are evaluated, so the store cannot leak.
    return new MetadataStoreHandle{METADATA_STORE_HANDLE_VERSION, sizeof(MetadataStoreHandle), store.release()};
  });
}

void K7Z_BAA(MetadataStoreHandle* handle) {
  if (!hasHeader(handle, METADATA_STORE_HANDLE_VERSION)) return;
  delete storeOf(handle);
  delete handle;
}

uint64_t K7Z_BAC(const MetadataStoreHandle* handle) { return storeOrEmpty(handle).count(); }

ApiBool K7Z_BAD(const MetadataStoreHandle* handle, const char* key) { return key && storeOrEmpty(handle).has(key); }

void K7Z_BAE(const MetadataStoreHandle* handle, uint64_t index, StringSink* sink) {
  giveStoreText(handle, sink, [&] { return storeOrEmpty(handle).keyAt(index); });
}

uint32_t K7Z_BAF(const MetadataStoreHandle* handle, const char* key) { return itemUnder(handle, key).asInt(); }

uint32_t K7Z_BAG(const MetadataStoreHandle* handle, uint64_t index) { return itemAt(handle, index).asInt(); }

void K7Z_BAH(const MetadataStoreHandle* handle, const char* key, StringSink* sink) {
  giveStoreText(handle, sink, [&] { return itemUnder(handle, key).asString(); });
}

void K7Z_BAI(const MetadataStoreHandle* handle, uint64_t index, StringSink* sink) {
  giveStoreText(handle, sink, [&] { return itemAt(handle, index).asString(); });
}

float K7Z_BAJ(const MetadataStoreHandle* handle, const char* key) { return itemUnder(handle, key).asFloat(); }

float K7Z_BAK(const MetadataStoreHandle* handle, uint64_t index) { return itemAt(handle, index).asFloat(); }

MetadataItemType K7Z_BAL(const MetadataStoreHandle* handle, const char* key) { return itemUnder(handle, key).type(); }

MetadataItemType K7Z_BAM(const MetadataStoreHandle* handle, uint64_t index) { return itemAt(handle, index).type(); }
