/*
 * Names a clip's compression and, for newer headers, replaces the recorded data rate with a ratio
 * in the same field. That makes it a step to run once: a second run could take the ratio for a
 * data rate.
 */
#include "metadata/header/compression_name.h"

#include <string>

#include "metadata/clip_info.h"
#include "metadata/metadata_store.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint32_t kDctCodecKind = 3;

const char* firstCameraName(uint16_t dataRate) {
  switch (dataRate) {
    case 28: return "ZAVcode 10:1 (ZAVcode 28)";
    case 36: return "ZAVcode 9:1 (ZAVcode 36)";
    case 42: return "ZAVcode 7.5:1 (ZAVcode 42)";
    default: return nullptr;
  }
}

// The data rate is in MiB a second at 24 frames, against a frame of 12 MiB or, for later sensors, 14.
uint32_t ratioOfDataRate(uint16_t dataRate, uint8_t sensorCode) {
  if (dataRate == 0) return 0;
  const float frameBytes = static_cast<float>(dataRate) * 1048576 / 24;
  // A rate of 42 makes frames of 1835008 bytes: 6.86 + 0.5 gives 7 for the earlier sensors, 8 +
  // 0.1 gives 8 for the later ones.
  return truncateTo<uint32_t>(sensorCode < 6 ? 12582912 / frameBytes + 0.5f : 14680064 / frameBytes + 0.1f);
}

const char* qualityName(uint32_t ratioX100) {
  if (ratioX100 < 500) return "HQ";
  if (ratioX100 < 800) return "MQ";
  return ratioX100 <= 1000 ? "LQ" : "ELQ";
}

}  // namespace

void setCompressionName(ClipInfo& info, MetadataStore& store, uint16_t headerVersion, uint32_t compressionRatioX100) {
  uint16_t& value = info.recording.compressionValue;
  if (headerVersion < 0x500) {
    if (const char* name = firstCameraName(value); name && headerVersion != 0) store.setString("zavcode", name);
    return;
  }

  // The recorded ratio is rounded up, so 750 becomes 8.
  const uint32_t ratio =
      compressionRatioX100 != 0 ? ceilDiv(compressionRatioX100, 100u) : ratioOfDataRate(value, info.sensor.sensorCode);
  if (ratio < 1 || ratio > 99) return;
  value = static_cast<uint16_t>(ratio);

  // Tested only now because the field has to be converted even when a name exists already.
  if (store.has("zavcode")) return;
  if (info.recording.codecKind != kDctCodecKind)
    store.setString("zavcode", "ZAVcode " + std::to_string(ratio) + ":1");
  else if (compressionRatioX100 != 0)
    store.setString("zavcode", qualityName(compressionRatioX100));
}

}  // namespace k7z
