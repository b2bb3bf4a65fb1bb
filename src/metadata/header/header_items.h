// The tables that say what each header item does.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "metadata/clip_info.h"
#include "metadata/header/color_defaults.h"
#include "metadata/header/item_value.h"
#include "metadata/header/lens_keys.h"
#include "metadata/metadata_store.h"

namespace k7z {

// What items deliver for the derivation pass only.
struct HeaderTagScratch {
  static constexpr uint32_t kNoStereoValue = 255;

  LensReading lens;
  uint32_t legacyColorIndex = 0;
  uint32_t anamorphicMode = 0;
  uint32_t linkedCameraSetup = 0;
  uint32_t stereoValue = kNoStereoValue;
  bool extendedHighlights = false;
  uint32_t compressionRatioX100 = 0;
  bool calibrationPresent = false;
  uint16_t colorScienceCode = 0;
  std::array<uint8_t, 2> olpfFlags = {0, 255};
  std::string olpfText;
  CodePair colorSpacePair = kNoCodePair;
  CodePair gammaPair = kNoCodePair;
  CodePair gradeColorSpacePair = kNoCodePair;
  CodePair gradeGammaPair = kNoCodePair;
};

// The state of one call of `decodeHeaderTags`.
struct HeaderTagDecoder {
  ClipInfo& info;
  MetadataStore& store;
  MetadataStore* externalSettings;
  uint16_t version;
  HeaderTagScratch scratch{};
  bool refused = false;  // set by an item that rules the clip out

  SensorInfo& sensor = info.sensor;
  CameraLookSettings& look = info.look;
  ClipRecordingInfo& recording = info.recording;
  CameraGradeRecord& grade = info.grade;
};

// An item that does nothing but set one key.
struct KeyItem {
  enum Form : uint8_t {
    kText,     // cleaned; an empty result sets nothing
    kDate,     // the same, but only from exactly 8 bytes
    kRawText,  // as it stands; an empty one sets nothing
    kU8,
    kNonZeroU8,  // 0 sets nothing
    kNonZeroU32,
    kKnownU32,  // 0 and 0xFFFFFFFF set nothing
    kU64,       // stored as text
    kF32,
  };

  uint16_t id;
  Form form;
  std::string_view key;
};

// Any other item.
struct HandledItem {
  uint16_t id;
  void (*decode)(HeaderTagDecoder& d, ItemValue& value);
};

std::span<const KeyItem> keyItems();
std::span<const HandledItem> recordingItems();  // identity, timecodes, frame rates, stereo
std::span<const HandledItem> sensorItems();     // sensor, format, lens, frame guides
std::span<const HandledItem> lookItems();       // the camera's look and grade

void decodeKeyItem(const KeyItem& item, ItemValue& value, MetadataStore& store);

}  // namespace k7z
