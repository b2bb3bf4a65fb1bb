#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "color/camera/sensor_color_profile.h"
#include "color/camera/sensor_info.h"
#include "metadata/camera_grade_record.h"
#include "metadata/pixel_map.h"

namespace k7z {

inline constexpr size_t kMaxExtraTracks = 16;

using ClipUuid = std::array<uint8_t, 16>;

// One record of a marker track.
struct ClipMarker {
  uint8_t group() const { return groupAndKind >> 6; }
  uint8_t kind() const { return groupAndKind & 0x3F; }

  uint64_t frame = 0;  // as the camera counts: the clip starts at `ClipInfo::firstFrameTimestamp`
  uint8_t groupAndKind = 0;
  std::array<uint8_t, 3> timecode{};  // as stored; see `packTimecodeBits`
  uint32_t value = 0;
};

// The look that the camera recorded with.
struct CameraLookSettings {
  using Curve = std::array<float, 10>;  // x and y of five points
  using Rgb = std::array<float, 3>;
  static constexpr Curve kIdentityCurve = {0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1, 1};

  float kelvin = 5600;
  float tint = 0;
  float saturation = 1;  // also the CDL's saturation
  float brightness = 0;
  float contrast = 0;
  float gain = 1;  // already part of the three channel gains once the header items are decoded
  float redGain = 1;
  float greenGain = 1;
  float blueGain = 1;
  uint16_t iso = 0;
  uint16_t blackLevel = 50;
  float exposure = 0;  // stops
  Curve lumaCurve = kIdentityCurve;
  Curve redCurve = kIdentityCurve;
  Curve greenCurve = kIdentityCurve;
  Curve blueCurve = kIdentityCurve;
  Rgb cdlOffset = {0, 0, 0};        // first-generation lift
  Rgb cdlPower = {1, 1, 1};         // first-generation gamma
  Rgb cdlSlope = {1, 1, 1};         // first-generation gain
  int32_t exposureMode = 0;         // 2 (dual exposure) and 3 (extended highlights) have two video streams
  int32_t colorVersion = 0;         // the lowest that the clip allows
  int32_t defaultColorVersion = 0;  // the one that it is shown with
  float exposureAdjust = 0;         // stops
  float exposureStops = 0;          // between the two exposures
  int32_t highlightRollOff = 3;
  int32_t outputToneMap = 1;
  uint64_t userLut = 0;  // handle of the camera's 3D LUT, which the clip's reader holds
};

// A rectangle in image pixels. A guide without width or height is absent.
struct FrameGuide {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;

  bool operator==(const FrameGuide&) const = default;
};

struct ClipRecordingInfo {
  using PerTrack = std::array<uint32_t, kMaxExtraTracks>;

  std::string cameraId;  // at most 1 character
  std::string reelId;    // at most 3
  std::string clipId;    // at most 3
  std::array<uint8_t, 2> idBytes{};
  std::string edgeTimecodeText;
  std::string absoluteTimecodeText;
  uint32_t frameCount = 0;
  uint32_t audioBlockCount = 0;
  uint32_t headerWord = 0;
  ClipUuid clipUuid{};
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frameRateNumerator = 0;
  uint16_t frameRateDenominator = 1;
  uint16_t nativeIso = 800;
  float frameRate = 0;
  float recordFrameRate = 0;
  std::string fileName;     // as the camera named the file
  int32_t colorSpace = -1;  // the default ColorSpace and GammaCurve codes; -1 when the header names none
  int32_t gamma = -1;
  int32_t ndShutterType = -1;  // of the lens-mount accessory; -1 without one
  float ndStops = 0;
  uint32_t codecKind = 0;         // 1..5, numbered as CodecKind
  uint16_t compressionValue = 0;  // the compression ratio, once the header items are decoded
  FrameGuide frameGuide;
  FrameGuide actionGuide;
  FrameGuide titleGuide;
  uint8_t guideEnableBits = 255;  // bit n enables guide n; 255 until a header says
  float frameInterval = 0;        // microseconds
  uint64_t frameTimestamp = 0;    // ticks of a 74.25 MHz clock
  char cameraPositionLetter = 0;
  uint8_t headerFlagByte = 0;
  uint8_t extraTrackCount = 0;
  uint8_t stereoKind = 0;
  PerTrack trackValueA{};  // the kind of each extra track: 1 motion, 4 data, 5 markers
  PerTrack trackValueB{};  // its four-character code
  PerTrack trackItemSize{};
  PerTrack trackItemCount{};
};

// Everything that a clip's header atom, its first frame and its header items say about it. A plain value.
struct ClipInfo {
  std::vector<ClipMarker> markers;
  std::array<uint8_t, 128> rawHeader{};  // the first bytes of the header atom

  std::string cameraPin;
  std::string firmwareVersionText;
  uint16_t cameraModelId = 0;  // "Z1" for the first camera, else a row of the camera model table
  int32_t firmwareBuild = -1;  // -1 when unknown

  SensorInfo sensor;
  SensorColorProfile colorProfile;  // movie clips only
  bool pixelMapPresent = false;     // the header announces one, whether or not it was read
  PixelMap pixelMap;

  uint16_t headerVersion = 0;  // major << 8 | minor
  uint8_t audioChannelCount = 0;
  uint8_t alignmentExponent = 0;
  uint32_t audioChannelFlags = 0;  // four bits a channel
  uint64_t firstFrameTimestamp = 0;
  uint64_t headerRegionSize = 0;
  int64_t frameHeaderReadSize = -1;  // -1 when only the whole frame will do
  bool lookFromHeader = false;       // `recording.colorSpace` and `recording.gamma` are the camera's choice
  bool audioFlagA = false;           // audio words are little-endian
  bool audioFlagB = false;           // 24-bit samples in 32-bit words
  uint8_t recordMode = 0;
  uint32_t codecVariant = 1;  // the inter-plane transform: 0, 1 or 2

  CameraLookSettings look;
  ClipRecordingInfo recording;

  int32_t lensDistortionMode = 0;  // 0 without a lens model, else the default LensCorrection
  std::array<float, 4> lensDistortionCoefficients{};
  std::array<float, 2> lensCenter{};  // as fractions of the width and the height

  int32_t gradeColorSpace = -1;  // the output of the camera's grade
  int32_t gradeGamma = -1;
  bool gradeDetailForm = false;  // the detail section has five or six values, not three
  GradeSectionMask gradeSectionMask = 0;
  CameraGradeRecord grade;

  bool hasGradeRecord() const { return (gradeSectionMask & GRADE_PRESENT) != 0; }
  bool isMovieClip() const { return sensor.sensorCode == kMovieSensorCode; }
};

// The identifier in upper-case hexadecimal, grouped 8-4-4-4-12.
std::string formatClipUuid(const ClipRecordingInfo& recording);

// 'X', 'Y' or 'Z' for the stereo codes 2, 3 and 4; otherwise `letter`.
char cameraPositionLetter(char letter, uint32_t stereoCode);

void packTimecodeBits(ClipMarker& marker, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames,
                      bool colonForm);

}  // namespace k7z
