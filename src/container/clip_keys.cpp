#include "container/clip_keys.h"

#include <cmath>
#include <optional>

#include "container/clip_file_info.h"
#include "container/format/k7z_format.h"
#include "container/text_pattern.h"
#include "metadata/camera_tables.h"
#include "metadata/metadata_store.h"

namespace k7z {
namespace {

constexpr float kMicrosecondsPerSecond = 1e6f;

uint16_t refineModelCode(const ClipInfo& info) {
  uint16_t code = info.cameraModelId;
  const uint32_t width = info.recording.width;
  if (code == 0 && info.headerVersion < kVersion6) code = width == 3072 ? 2 : width == 5120 || width == 6144 ? 4 : 0;
  if (code >= 8 && code <= 10 && info.sensor.sensorCode == 8) return 11;
  if (info.sensor.isMonochrome()) return code == 5 ? 6 : code == 4 ? 7 : code;
  return code;
}

std::optional<float> measureFrameRate(const ClipRecordingInfo& first, const ClipRecordingInfo& second) {
  constexpr float kShortestInterval = 1000;
  constexpr float kClockRate = 74250000;
  if (second.frameInterval >= kShortestInterval) return kMicrosecondsPerSecond / second.frameInterval;
  if (first.frameInterval >= kShortestInterval) return kMicrosecondsPerSecond / first.frameInterval;
  if (second.frameTimestamp > first.frameTimestamp)
    return kClockRate / static_cast<float>(second.frameTimestamp - first.frameTimestamp);
  return std::nullopt;
}

// The rates that run a thousandth slow, as they are usually written.
std::optional<float> slowRateNear(float rate) {
  if (rate > 23 && rate < 23.99f) return 23.976f;
  if (rate > 29 && rate < 29.99f) return 29.97f;
  return std::nullopt;
}

}  // namespace

void setSizeAndRateKeys(const ClipFileInfo& file, float frameRate, MetadataStore& store) {
  store.setInt("image_width", file.width);
  store.setInt("image_height", file.height);
  store.setFloat("framerate", frameRate);
  store.setInt("framerate_numerator", file.frameRateNumerator);
  store.setInt("framerate_denominator", file.frameRateDenominator);
}

void setReelIdKeys(const ClipInfo& info, MetadataStore& store) {
  const ClipRecordingInfo& recording = info.recording;
  const std::string& name = recording.fileName;
  if (startsWithPattern(name, "A9?_C9??_9?????")) {
    store.setString("reel_id_8_character", name.substr(0, 8));
    store.setString("reel_id_full", name.substr(0, 15));
  } else if (startsWithPattern(name, "A9??_A9??_9???XX")) {
    store.setString("reel_id_8_character", name.substr(0, 4) + name.substr(5, 4));
    store.setString("reel_id_full", name.substr(0, 16));
  } else if (startsWithPattern(recording.cameraId, "A") && startsWithPattern(recording.reelId, "9??") &&
             startsWithPattern(recording.clipId, "9??")) {
    const uint32_t stereoSetup = store.getInt("stereo_setup");
    const char position = stereoSetup == 1 ? 'L' : stereoSetup == 2 ? 'R' : 'C';
    store.setString("reel_id_8_character", recording.cameraId + recording.reelId + position + recording.clipId);
  }
}

void resolveCameraModel(ClipInfo& info, MetadataStore& store) {
  info.cameraModelId = refineModelCode(info);
  const bool firstCamera = info.cameraModelId == kHeaderKindZ1;
  const uint32_t id = firstCamera ? 1 : info.cameraModelId;
  store.setInt("camera_model_id", id);
  const char* name = firstCamera || id >= 2 ? cameraModelName(id) : nullptr;
  if (name && !store.has("camera_model")) store.setString("camera_model", name);
}

float deriveRecordFrameRate(const ClipInfo& info, const ClipInfo& secondFrame, MetadataStore& store) {
  const std::optional<float> measured = measureFrameRate(info.recording, secondFrame.recording);
  if (!measured) return info.recording.frameRate;
  // In a project at a slow rate the camera's clock runs slow with it.
  const float rate = slowRateNear(info.recording.frameRate) ? *measured * 1000 / 1001 : *measured;
  store.setFloat("record_framerate", slowRateNear(rate).value_or(std::round(rate)));
  return *measured;
}

void setShutterKeys(ClipInfo& info, float recordFrameRate, MetadataStore& store) {
  SensorInfo& sensor = info.sensor;
  if (!(recordFrameRate > 0.001f && sensor.exposureTime > 0.001f)) return;
  sensor.shutterFractions = kMicrosecondsPerSecond / sensor.exposureTime;
  sensor.shutterDegrees = sensor.exposureTime / kMicrosecondsPerSecond * recordFrameRate * 360;
  store.setFloat("shutter_fractions", sensor.shutterFractions);
  store.setFloat("shutter_degrees", sensor.shutterDegrees);
}

}  // namespace k7z
