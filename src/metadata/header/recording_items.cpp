#include <optional>
#include <string>

#include "metadata/header/header_items.h"
#include "runtime/feature_flags.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

using Decoder = HeaderTagDecoder;

constexpr size_t kMinTimecodeLength = 11;

// A block decoded on its own, without a clip's frame rate, is a frame's and gives "frame_..." keys.
void setTimecodeKey(Decoder& d, const ItemValue& value, const std::string& name, std::string& field) {
  field = value.rawText(15);
  const auto rate = truncateTo<uint32_t>(d.recording.frameRate + 0.5f);
  const std::string key = (rate != 0 ? "start_" : "frame_") + name + "_timecode";
  if (value.size() == kMinTimecodeLength || value.size() == kMinTimecodeLength + 1) {
    std::string text = field;
    if (text.size() > 2 && text[2] == '!') text[2] = ':';
    d.store.setString(key, text);
  } else if (rate != 0) {
    d.store.setString(key, rate <= 100 ? "01:00:00:00" : "01:00:00:000");
  }
}

// The older timecode items give way to the newer ones, whichever comes first.
void decodeOlderTimecode(Decoder& d, const ItemValue& value, const std::string& name, std::string& field) {
  if (!d.store.has("start_" + name + "_timecode") && !d.store.has("frame_" + name + "_timecode"))
    setTimecodeKey(d, value, name, field);
}

void decodeNewerTimecode(Decoder& d, const ItemValue& value, const std::string& name, std::string& field) {
  if (value.size() >= kMinTimecodeLength) setTimecodeKey(d, value, name, field);
}

// "123-456-78A", perhaps with more behind it.
bool startsWithPin(std::string_view text) {
  return text.size() >= 11 && ascii::isDigit(text[0]) && text[3] == '-' && text[7] == '-' &&
         text.find_first_not_of("0123456789ABCDEF-") >= 11;
}

bool isFirstCameraIdentity(std::string_view text) {
  return text.size() == 32 && text.starts_with("ZAV ONE ") && text[23] == 'M' && text.ends_with("XX");
}

void decodeCameraPin(Decoder& d, ItemValue& value) {
  std::string& pin = d.info.cameraPin;
  pin = value.text(41);
  if (d.version >= 0x600) {
    d.store.setString("camera_pin", pin);
  } else if (d.version >= 0x500 && startsWithPin(pin)) {
    pin.resize(11);
    d.store.setString("camera_pin", pin);
  } else if (d.version > 0 && d.version < 0x500 && isFirstCameraIdentity(pin)) {
    d.store.setString("camera_pin", pin.substr(14, 3) + '-' + pin.substr(17, 3) + '-' + pin.substr(20, 3));
  }
}

void decodeFirmwareVersion(Decoder& d, ItemValue& value) {
  const std::string& text = d.info.firmwareVersionText = value.text(45);
  const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  if (ascii::isDigit(at(0)) || (at(0) == 'X' && (at(9) == '.' || at(10) == '.')) ||
      (at(0) == 'v' && ascii::isDigit(at(1))))
    d.store.setString("camera_firmware_version", text);
}

void decodeCode(Decoder& d, const ItemValue& value, size_t length, std::string& field, std::string_view key) {
  field = value.rawText(length);
  d.store.setString(key, field);
}

// A rate just below a whole number stands for the rate that is 1000/1001 of it.
struct FractionalRate {
  float above;
  float below;
  uint32_t numerator;
  float shown;
  uint16_t firstHeaderVersion;  // in which a rate given as a float is read so
};

constexpr FractionalRate kFractionalRates[] = {
    {23, 23.99f, 24000, 23.976f, 0},
    {29, 29.99f, 30000, 29.97f, 0},
    {47, 47.99f, 48000, 47.95f, 0x500},
    {59, 59.99f, 60000, 59.94f, 0x500},
};

const FractionalRate* findFractionalRate(float rate) {
  for (const FractionalRate& row : kFractionalRates)
    if (rate > row.above && rate < row.below) return &row;
  return nullptr;
}

void setRecordRateKeys(MetadataStore& store, uint32_t numerator, uint32_t denominator, float rate) {
  store.setInt("record_framerate_numerator", numerator);
  store.setInt("record_framerate_denominator", denominator);
  store.setFloat("record_framerate", rate);
}

void decodeRecordRate(Decoder& d, ItemValue& value) {
  const float rate = d.recording.recordFrameRate = value.f32();
  if (const FractionalRate* row = findFractionalRate(rate); row && d.version >= row->firstHeaderVersion)
    return setRecordRateKeys(d.store, row->numerator, 1001, row->shown);
  const auto whole = truncateTo<uint32_t>(rate + 0.5f);
  setRecordRateKeys(d.store, whole, 1, static_cast<float>(whole));
}

void decodeRecordRateNumerator(Decoder& d, ItemValue& value) {
  const uint32_t numerator = value.u32();
  const float rate = static_cast<float>(numerator) / 1001;
  const FractionalRate* row = findFractionalRate(rate);
  setRecordRateKeys(d.store, numerator, 1001, row ? row->shown : rate);
}

void decodeVector(Decoder& d, ItemValue& value, const std::string& prefix) {
  for (const char axis : {'x', 'y', 'z'}) d.store.setFloat(prefix + axis, value.f32());
}

// Removes a length byte and that many characters; nothing when they are not all there.
std::optional<std::string_view> takeCountedText(std::string_view& bytes) {
  if (bytes.empty() || static_cast<uint8_t>(bytes[0]) >= bytes.size()) return std::nullopt;
  const std::string_view text = bytes.substr(1, static_cast<uint8_t>(bytes[0]));
  bytes.remove_prefix(1 + text.size());
  return text;
}

// Flags, a count, then that many pairs of key and value. Cameras cut the list off where the item is full.
void decodeExternalSettings(Decoder& d, ItemValue& value) {
  if (!d.externalSettings) return;
  d.externalSettings->setInt("temp_user_external_changed", value.u16() & 1);
  uint32_t stored = 0;
  if (value.size() >= 4) {
    std::string_view pairs = value.bytes(value.size()).substr(4);
    for (const uint32_t count = value.u16(); stored < count; ++stored) {
      const auto key = takeCountedText(pairs);
      const auto text = key && !key->empty() ? takeCountedText(pairs) : std::nullopt;
      if (!text) break;
      d.externalSettings->setString(ascii::untilNul(*key), *text);
    }
  }
  d.externalSettings->setInt("temp_user_external_count", stored);
}

bool isSingleExposure(const Decoder& d) { return d.look.exposureMode == 0; }

// clang-format off
constexpr HandledItem kRecordingItems[] = {
    {0, [](Decoder& d, ItemValue& v) { decodeOlderTimecode(d, v, "edge", d.recording.edgeTimecodeText); }},
    {1, [](Decoder& d, ItemValue& v) { decodeOlderTimecode(d, v, "absolute", d.recording.absoluteTimecodeText); }},
    {173, [](Decoder& d, ItemValue& v) { decodeNewerTimecode(d, v, "edge", d.recording.edgeTimecodeText); }},
    {174, [](Decoder& d, ItemValue& v) { decodeNewerTimecode(d, v, "absolute", d.recording.absoluteTimecodeText); }},
    {6, decodeCameraPin},
    {25, [](Decoder& d, ItemValue& v) { decodeCode(d, v, 1, d.recording.cameraId, "camera_id"); }},
    {26, [](Decoder& d, ItemValue& v) { decodeCode(d, v, 3, d.recording.reelId, "reel_id"); }},
    {27, [](Decoder& d, ItemValue& v) { decodeCode(d, v, 3, d.recording.clipId, "clip_id"); }},
    {37, decodeFirmwareVersion},
    {38, [](Decoder& d, ItemValue& v) { d.store.setInt("user_timecode_preference", v.u8()); }},
    {77, [](Decoder& d, ItemValue& v) { d.store.setInt("linked_camera_setup", d.scratch.linkedCameraSetup = v.u8()); }},
    {93, [](Decoder& d, ItemValue& v) { d.scratch.stereoValue = v.u8(); }},
    {86, [](Decoder& d, ItemValue& v) {
       if (d.info.isMovieClip() && !v.rawText().empty()) d.store.setString("original_filename", v.rawText());
     }},
    {102, decodeRecordRate},
    {191, decodeRecordRateNumerator},
    {127, [](Decoder& d, ItemValue& v) { decodeVector(d, v, "camera_acceleration_"); }},
    {128, [](Decoder& d, ItemValue& v) { decodeVector(d, v, "camera_rotation_"); }},
    {130, [](Decoder& d, ItemValue& v) {
       if (!hasExtendedFeatures()) return;
       d.store.setInt("auto_slate_head_frames", v.u8());
       d.store.setInt("auto_slate_tail_frames", v.u8());
     }},
    {218, [](Decoder& d, ItemValue& v) {
       if (isSingleExposure(d)) d.store.setInt("ghost_track_index", d.recording.stereoKind = v.u8());
     }},
    {220, [](Decoder& d, ItemValue& v) {
       if (isSingleExposure(d)) d.store.setInt("ghost_track_frame_gap_ns", v.u32());
     }},
    {221, [](Decoder& d, ItemValue& v) {
       if (isSingleExposure(d)) d.store.setInt("ghost_track_count", v.u8());
     }},
    {171, [](Decoder& d, ItemValue& v) {
       if (v.rawText().empty()) return;
       d.store.setString("3d_lut", v.rawText());
       d.store.setInt("3d_lut_default_enabled", 1);
     }},
    {159, decodeExternalSettings},
};
// clang-format on

}  // namespace

std::span<const HandledItem> recordingItems() { return kRecordingItems; }

}  // namespace k7z
