#include <k7z/raw_frame.h>

#include "container/format/k7z_format.h"
#include "decode/raw/raw_frame.h"
#include "decode/raw/raw_probes.h"
#include "frame/clip_access.h"
#include "runtime/feature_flags.h"

using namespace k7z;

ApiStatus K7Z_SAH(const void* atom, uint64_t length, uint32_t* size, uint32_t* paddedSize) {
  uint32_t stated = 0;
  const ApiStatus status = checkRawFrameHeader(hostBytes(atom, length), stated);
  if (status == STATUS_OK || status == STATUS_INVALID_ARGUMENT) {
    give(size, stated);
    give(paddedSize, roundUp(stated, kAtomAlignment));
  }
  return status;
}

ApiStatus K7Z_SAI(const void* atom, uint64_t length, uint64_t* frameNumber, uint64_t* timestamp, uint64_t* item210,
                  uint32_t* item209) {
  std::optional<RawFrameHeaderItems> items;
  const ApiStatus status =
      guardedStatus(STATUS_INTERNAL_ERROR, [&] { return readRawFrameHeaderItems(hostBytes(atom, length), items); });
  if (items) {
    give(frameNumber, items->frameNumber);
    give(timestamp, items->timestamp);
    give(item210, items->item210);
    give(item209, items->item209);
  }
  return status;
}

ApiBool K7Z_SAF(const void* atom, uint64_t length, uint32_t* width, uint32_t* height) {
  if (!hasExtendedFeatures()) return false;
  const std::optional<ImageSize> size = probeRawFrameSize(hostBytes(atom, length));
  if (size) {
    give(width, static_cast<uint32_t>(size->width));
    give(height, static_cast<uint32_t>(size->height));
  }
  return size.has_value();
}

ApiStatus K7Z_SAA(const void* atom, uint64_t length, MetadataStoreHandle* store, MetadataStoreHandle* external,
                  uint8_t* changed) {
  if (!hasExtendedFeatures()) return STATUS_INTERNAL_ERROR;
  if (!storeOf(store)) return STATUS_BAD_RECORD_HEADER;
  ExternalSettings settings{storeOf(external)};
  const ApiStatus status = guardedStatus(STATUS_INTERNAL_ERROR, [&] {
    return parseHeaderAtomMetadata(hostBytes(atom, length), *storeOf(store), settings);
  });
  if (settings.changed) give(changed, *settings.changed);
  return status;
}

ApiStatus K7Z_SAE(const void* atom, uint64_t length, ClipProcessingRecord* record) {
  if (!hasExtendedFeatures()) return STATUS_INTERNAL_ERROR;
  if (!isValid(record)) return STATUS_BAD_RECORD_HEADER;
  return guardedStatus(STATUS_INTERNAL_ERROR, [&] { return readRawFrameSettings(hostBytes(atom, length), *record); });
}

ApiStatus K7Z_SAB(const void* atom, uint64_t length, const FrameDecodeRequest* request) {
  if (!hasExtendedFeatures()) return STATUS_INTERNAL_ERROR;
  if (!isValid(request)) return STATUS_BAD_RECORD_HEADER;
  return guardedStatus(STATUS_INTERNAL_ERROR, [&] { return decodeRawFrameBuffer(hostBytes(atom, length), *request); });
}
