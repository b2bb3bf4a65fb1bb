/*
 * Translates the movie's header and the tags of its frames into the clip's info and metadata keys.
 * Header values are set when the clip is opened, and frame values replace or add to them as frames
 * are read. For a frame the order is fixed: movie defaults, then the embedded header tags, then
 * the frame's own values, so that the most specific source has the last word.
 */
#include "movie/qrix/movie_metadata.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "codecs/codec_kind.h"
#include "image/output_job.h"
#include "metadata/clip_info.h"
#include "metadata/header/header_tags.h"
#include "metadata/header/lens_keys.h"
#include "metadata/metadata_store.h"
#include "movie/qrix/mov_clip_header.h"
#include "movie/qrix/qrix_frame.h"
#include "runtime/byte_buffer.h"
#include "runtime/feature_flags.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint16_t kMovieCameraModelId = 20566;
// The cameras give exposure in seconds and the store takes microseconds: 1/50 s becomes 20000.
constexpr float kMicrosecondsPerSecond = 1e6f;

constexpr std::pair<const char*, std::string MovClipHeader::*> kTextKeys[] = {
    {"camera_firmware_version", &MovClipHeader::firmwareVersion},
    {"camera_model", &MovClipHeader::cameraModel},
    {"camera_pin", &MovClipHeader::bodySerialNumber},
    {"lens_brand", &MovClipHeader::lensMake},
    {"lens_name", &MovClipHeader::lensModel},
    {"lens_serial_number", &MovClipHeader::lensSerialNumber},
};

// A zero numerator counts as unset, and a zero denominator could not be divided by.
bool isRecorded(const Rational& value) { return value.numerator != 0 && value.denominator != 0; }

// A white balance that the camera chose has a tint. One that was fine-tuned is known only by its gains.
uint32_t whiteBalanceMode(const MovClipHeader& header) {
  // The text decides before the adjustment is looked at: with "AUTO" in it, a non-zero adjustment
  // makes no difference.
  const std::string& text = header.whiteBalanceText;
  if (text.find("AUTO") != std::string::npos || text.find("PRESET") != std::string::npos)
    return kWhiteBalanceByKelvinAndTint;
  const auto& adjust = header.whiteBalanceAdjust;
  // Needs exactly two values, of which one other than zero is enough.
  const bool fineTuned = adjust.size() == 2 && (adjust[0].value() != 0 || adjust[1].value() != 0);
  return fineTuned ? kWhiteBalanceByGains : kWhiteBalanceByKelvin;
}

void setFrameKeys(const QrixFrameInfo& frame, MetadataStore& store) {
  // Orientation 3 sets both flips, which is a half turn. Both keys are written for each frame, so
  // a flip does not linger from the frame before.
  store.setInt("flip_horizontal", frame.orientation == 2 || frame.orientation == 3);
  store.setInt("flip_vertical", frame.orientation == 3 || frame.orientation == 4);
  // A frame without an exposure time keeps the key as it is, for instance as `setCameraKeys` set
  // it.
  if (frame.exposureTime > 0) store.setFloat("exposure_time", frame.exposureTime * kMicrosecondsPerSecond);
  if (frame.fNumber > 0) {
    // A unit that is already in the store is kept.
    if (!store.has("lens_aperture_units")) store.setInt("lens_aperture_units", 0);
    // The aperture is passed in tenths, rounded: f/2.8 gives 28.
    setApertureKeys(store, truncateTo<uint32_t>(frame.fNumber * 10 + 0.5f));
  }
  store.setFloat("lens_focal_length", frame.focalLength);
}

void applyFrameColor(const QrixFrameInfo& frame, ClipInfo& info) {
  info.look.kelvin = frame.kelvin;
  info.look.blackLevel = kJpegXsDecodedBlack / 16;  // In 12-bit codes.
  info.colorProfile.kelvin = frame.kelvin;
  // Replaces the whole record, so nothing of an earlier frame stays in it. The matrix is copied
  // bit by bit, which requires both types to have the same size.
  info.colorProfile.record = {.exposureIndex = frame.exposureIndex,
                              .blackCode = frame.levels.black,
                              .greyCode = frame.levels.grey,
                              .whiteCode = frame.levels.white,
                              .nativeRGain = frame.nativeGains.red,
                              .nativeBGain = frame.nativeGains.blue,
                              .cameraToXyz = std::bit_cast<Matrix3>(frame.cameraToXyz)};
}

void applyLensModel(const QrixFrameInfo& frame, ClipInfo& info, MetadataStore& store) {
  if (frame.lensCenter && frame.width != 0 && frame.height != 0) {
    const auto [x, y] = *frame.lensCenter;
    // Stored as a fraction of the frame: x = 2048 in a width of 4096 gives 0.5.
    info.lensCenter = {x / static_cast<float>(frame.width), y / static_cast<float>(frame.height)};
  }
  if (frame.lensDistortion) {
    // Indexed by the frame's mode: 1 and 3 both become 1, and a mode past the table becomes 0.
    constexpr uint8_t kModes[] = {0, 1, 2, 1};
    const auto& [mode, coefficients] = *frame.lensDistortion;
    info.lensDistortionMode = mode < std::size(kModes) ? kModes[mode] : 0;
    // Coefficients are scaled to percent, so 0.05 becomes 5. The destination must have room for as
    // many as the frame brings.
    std::ranges::transform(coefficients, info.lensDistortionCoefficients.begin(), [](float k) { return k * 100; });
    store.setInt("lens_distortion_correction", info.lensDistortionMode);
  }
}

}  // namespace

void setCameraKeys(const MovClipHeader& header, MetadataStore& store) {
  for (const auto& [key, field] : kTextKeys) {
    const std::string text = readPrintableText(header.*field);
    // Empty text writes no key, so a value already in the store survives.
    if (!text.empty()) store.setString(key, text);
  }
  if (isRecorded(header.exposureTime)) {
    store.setFloat("exposure_time", header.exposureTime.value() * kMicrosecondsPerSecond);
  }
  if (isRecorded(header.focalLength)) store.setFloat("lens_focal_length", header.focalLength.value());
  // The rate is kept both as a quotient and as its exact pair, since 24000/1001 has no exact
  // float.
  if (isRecorded(header.recordFrameRate)) {
    store.setFloat("record_framerate", header.recordFrameRate.value());
    store.setInt("record_framerate_numerator", header.recordFrameRate.numerator);
    store.setInt("record_framerate_denominator", header.recordFrameRate.denominator);
  }
  // Written even when the header has none, and then it is 0.
  store.setInt("white_balance_kelvin", header.whiteBalanceKelvin);
}

void applyColorProfile(const MovClipHeader& header, SensorColorProfile& profile) {
  profile.exposureProgram = header.exposureProgram;
  profile.whiteBalanceMode = whiteBalanceMode(header);
  // The profile has a fixed number of slots, so points beyond `kMaxPoints` are dropped. Slots past
  // the count keep their old content, and readers must go by the count.
  profile.calibrationPointCount = std::min(header.calibrationPoints.size(), SensorColorProfile::kMaxPoints);
  for (size_t i = 0; i < profile.calibrationPointCount; ++i) {
    const CalibrationRecord& point = header.calibrationPoints[i];
    profile.calibrationPoints[i] = {point.temperature, point.redGain.value(), point.blueGain.value()};
  }
}

// Runs for the header and again for each frame, so it resets these fields every time. Anything
// that should outlast it has to be set afterwards.
void setQrixDefaults(ClipInfo& info, MetadataStore& store) {
  info.cameraModelId = kMovieCameraModelId;
  info.sensor.sensorCode = kMovieSensorCode;
  info.sensor.filterIndex = 0x7FFFFFFF;
  info.recordMode = 0;
  info.codecVariant = 0;
  info.lookFromHeader = true;
  info.recording.nativeIso = 0;
  info.recording.codecKind = CODEC_JPEG_XS;
  info.look.exposureMode = 0;
  info.look.colorVersion = 4;
  info.look.defaultColorVersion = 4;
  info.look.highlightRollOff = 3;
  info.look.outputToneMap = 1;

  store.setInt("clip_default_color_version", 3);
  store.setFloat("exposure_compensation", 0);
  store.setFloat("pixel_aspect_ratio", 1);
  store.setInt("record_mode", 0);
  // The fields of `info` are set in either case; just these two keys depend on the feature.
  if (hasExtendedFeatures()) {
    store.setInt("camera_model_id", kMovieCameraModelId);
    store.setInt("sensor_id", kMovieSensorCode);
  }
}

void applyEmbeddedHeaderTags(std::span<const uint8_t> block, ClipInfo& info, MetadataStore& store) {
  // An absent tag leaves the block empty, which is no error.
  if (!block.empty()) decodeHeaderTags(info, store, nullptr, block, 0);
}

bool applyFrameInfo(const FrameTagRecord& record, ClipInfo& info, MetadataStore& store) {
  setQrixDefaults(info, store);
  // Rounded up to whole KiB, so 1500 becomes 2048. `readFramePrefixed` uses it as the read-ahead
  // for the next frame, whose boxes then tend to arrive in one read.
  info.frameHeaderReadSize = static_cast<int64_t>(roundUp(record.frameHeaderSize, 1024));
  try {
    applyEmbeddedHeaderTags(record.embeddedHeaderTags, info, store);
  } catch (const BufferUnderrun&) {
    // A block cut short rejects the frame, but the defaults and the read size above have already
    // been applied.
    return false;
  }
  // Comes after the embedded tags, so where both give a value the frame's own one stays.
  setFrameKeys(record.info, store);
  applyFrameColor(record.info, info);
  applyLensModel(record.info, info, store);
  return true;
}

}  // namespace k7z
