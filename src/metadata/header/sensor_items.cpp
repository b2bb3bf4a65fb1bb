/*
 * Decodes the header items that describe the sensor, compression, lens and frame guides. A table
 * pairs each item number with a function that reads the item's bytes in sequence and files the
 * result in the decoder. Values that are complete in themselves go straight to the metadata store
 * or the clip's records. Those that need other items first, such as the calibration code or the
 * filter flags, wait in d.scratch in the form that the sensor derivations take. An item that comes
 * twice generally overwrites its earlier value.
 */
#include <cmath>
#include <iterator>

#include "color/camera/color_calibration.h"
#include "metadata/header/frame_guides.h"
#include "metadata/header/header_items.h"
#include "metadata/header/sensor_derivations.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

using Decoder = HeaderTagDecoder;

// The first byte is what older readers understand; newer cameras put their own code behind it.
void decodeSensorCode(Decoder& d, ItemValue& value) {
  // Each read moves on by one byte, so the second u8() below gets the newer code. A first byte of
  // 255 stands for sensor 4 and ends the matter, even if more bytes follow.
  const uint8_t code = value.u8();
  d.sensor.sensorCode = code == 255 ? 4 : code;
  if (code == 255 || value.size() < 2) return;
  // A newer code replaces the first one only if the sensor table has a row for it. A larger one,
  // such as 30, is stored as "sensor_id" and the sensor code keeps the first byte.
  if (const uint8_t newer = value.u8(); newer <= kMaxSensorCode)
    d.sensor.sensorCode = newer;
  else
    d.store.setInt("sensor_id", newer);
}

void decodeSensitivity(Decoder& d, ItemValue& value) {
  const uint8_t id = value.u8();
  d.sensor.sensitivity = id;
  d.store.setInt("sensor_sensitivity_id", id);
  // Other ids are stored as a number without a name.
  if (id <= 1) d.store.setString("sensor_sensitivity_name", id == 0 ? "Standard" : "Low-light");
}

void decodePipelineOption(Decoder& d, ItemValue& value) {
  // The item holds an index into this list: 2 gives the code FPMD. An index of 5 or more leaves
  // the option unchanged.
  constexpr int32_t kCodes[] = {-1, 0, fourCC("FPMD"), fourCC("FPMM"), fourCC("FPSG")};
  if (const uint8_t index = value.u8(); index < std::size(kCodes)) d.sensor.pipelineOptionCode = kCodes[index];
}

void decodeOldestCodecVariant(Decoder& d, ItemValue& value) {
  // The item is read only in headers of version 2.5; elsewhere it changes nothing.
  if (d.version != 0x205) return;
  const uint8_t variant = value.u8();
  if (variant == 0) d.info.codecVariant = 0;
  // Variants 0 and 3 are accepted, and any other refuses the clip.
  d.refused = variant != 0 && variant != 3;
}

struct LensMount {
  uint32_t code;
  std::string_view name;
};

constexpr LensMount kLensMounts[] = {
    {4, "P/L"}, {8, "Pevra"}, {9, "Canon"}, {10, "Leica M"}, {11, "P/L Dal Mount"}, {12, "Canon Dal Mount"},
};

void decodeLensMount(Decoder& d, ItemValue& value) {
  // The code is kept even when the table has no name for it; "lens_mount" is then not set.
  d.scratch.lens.mountCode = value.u8();
  for (const LensMount& mount : kLensMounts)
    if (mount.code == d.scratch.lens.mountCode) d.store.setString("lens_mount", mount.name);
}

// The four fields are 16-bit values, filled in the order in which they are passed.
void readGuide(ItemValue& value, FrameGuide& guide) {
  value.readUpTo<uint16_t>(guide.x, guide.y, guide.width, guide.height);
}

// The braces matter: inside them C++ evaluates the four reads from left to right, which plain
// function arguments do not guarantee. The guide is worked out from d.recording as it stands when
// the item is decoded.
FrameGuide readGuideRatios(const Decoder& d, ItemValue& value) {
  return frameGuideRectFromRatios(d.recording, {value.f32(), value.f32(), value.f32(), value.f32()});
}

// clang-format off
constexpr HandledItem kSensorItems[] = {
    // Sensor, filter and calibration
    {67, decodeSensorCode},
    {72, [](Decoder& d, ItemValue& v) { d.sensor.filterIndex = v.u32(); }},
    {175, decodeSensitivity},
    {163, [](Decoder& d, ItemValue& v) { d.sensor.sensorFactorA = v.f32(); }},
    {164, [](Decoder& d, ItemValue& v) { d.sensor.sensorFactorB = v.f32(); }},
    {139, [](Decoder& d, ItemValue& v) {
       // Calibration and flag belong together, as resolveSensorColorScience goes by the flag to
       // tell whether the calibration is filled.
       d.sensor.calibration = readColorCalibration(v.buffer());
       d.scratch.calibrationPresent = true;
     }},
    {143, [](Decoder& d, ItemValue& v) { d.scratch.colorScienceCode = v.u16(); }},
    {149, [](Decoder& d, ItemValue& v) { v.readUpTo<uint8_t>(d.scratch.olpfFlags); }},
    {150, [](Decoder& d, ItemValue& v) { d.scratch.olpfText = v.text(); }},
    {154, [](Decoder& d, ItemValue& v) { d.scratch.extendedHighlights |= v.u8() == 1; }},
    {172, [](Decoder& d, ItemValue& v) {
       // The item is a float, and only whether it differs from zero counts: 0.5 gives version 2,
       // while 0 or 0.0005 gives 1.
       d.store.setInt("iso_calibration_version", std::abs(v.f32()) > 0.001f ? 2 : 1);
     }},
    {177, [](Decoder& d, ItemValue& v) { if (v.u8() == 1) d.store.setInt("output_transform", 1); }},
    {187, decodePipelineOption},
    {188, [](Decoder& d, ItemValue& v) { d.sensor.defaultDeb = v.u8() != 0; }},
    {262, [](Decoder& d, ItemValue& v) { if (v.u8() == 1) d.sensor.pipelineFlag = 1; }},
    {132, [](Decoder& d, ItemValue& v) { d.recording.nativeIso = v.u16(); }},
    {11, decodeOldestCodecVariant},
    {12, [](Decoder& d, ItemValue& v) { d.refused = d.version == 0x205 && v.u8() != 4; }},
    {101, [](Decoder& d, ItemValue& v) {
       // -1 means not known yet. A build number that is already there is kept, unlike most values
       // here.
       if (d.info.firmwareBuild == -1) d.info.firmwareBuild = static_cast<int32_t>(v.u32());
     }},
    {8, [](Decoder& d, ItemValue& v) { d.store.setFloat("exposure_time", d.sensor.exposureTime = v.f32()); }},
    {39, [](Decoder& d, ItemValue& v) { d.recording.frameInterval = v.f32(); }},
    {56, [](Decoder& d, ItemValue& v) { d.recording.frameTimestamp = v.u64(); }},
    {73, [](Decoder& d, ItemValue& v) {
       // The lowest bit is the horizontal flip and what lies above it the vertical one: 2 gives 0
       // and 1, 3 gives 1 and 1.
       const uint8_t flips = v.u8();
       d.store.setInt("flip_horizontal", flips & 1);
       d.store.setInt("flip_vertical", flips >> 1);
     }},

    // Compression and image format
    {68, [](Decoder& d, ItemValue& v) { d.recording.compressionValue = v.u16(); }},
    {135, [](Decoder& d, ItemValue& v) { d.scratch.compressionRatioX100 = v.u16(); }},
    {43, [](Decoder& d, ItemValue& v) { d.scratch.legacyColorIndex = d.version == 0x500 ? 3 : v.u8(); }},
    {60, [](Decoder& d, ItemValue& v) { d.scratch.anamorphicMode = v.u8(); }},

    // Lens and mount
    {85, decodeLensMount},
    {105, [](Decoder& d, ItemValue& v) {
       // The item counts hundredths of a stop, so 180 means 1.8 stops.
       d.recording.ndStops = static_cast<float>(v.u16()) / 100;
       d.store.setFloat("dal_mount_nd_stops", d.recording.ndStops);
       d.store.setFloat("nd_stops", d.recording.ndStops);
     }},
    {133, [](Decoder& d, ItemValue& v) {
       const uint8_t type = v.u8();
       // Types 0 to 2 make the sensor derivations treat the clip as shot with the neutral-density
       // mount, which affects the choice of calibration.
       d.recording.ndShutterType = type;
       d.store.setInt("dal_mount_shutter_type", type);
     }},
    {106, [](Decoder& d, ItemValue& v) { d.scratch.lens.apertureValue = v.u16(); }},
    {107, [](Decoder& d, ItemValue& v) { d.scratch.lens.focalLength = static_cast<int16_t>(v.u16()); }},
    {108, [](Decoder& d, ItemValue& v) { d.scratch.lens.focusDistance = v.u32(); }},
    {116, [](Decoder& d, ItemValue& v) { d.scratch.lens.focusNear = v.u32(); }},
    {117, [](Decoder& d, ItemValue& v) { d.scratch.lens.focusFar = v.u32(); }},
    {109, [](Decoder& d, ItemValue& v) {
       // Two flags in one byte, distance in bit 0 and aperture in bit 1. The shift binds tighter
       // than the &, so a value of 2 gives 0 and 1.
       const uint8_t units = v.u8();
       d.store.setInt("lens_distance_units", units & 1);
       d.store.setInt("lens_aperture_units", units >> 1 & 1);
     }},
    {112, [](Decoder& d, ItemValue& v) {
       const std::string name = v.text();
       // Placeholder names are dropped, so that a missing "lens_name" means that the lens is not
       // known.
       if (!name.empty() && name != "Unknown" && name != "unknown") d.store.setString("lens_name", name);
     }},
    {58, [](Decoder& d, ItemValue& v) { setCookeDynamicKey(d.store, v.bytes(ItemValue::kMaxTextLength)); }},
    {251, [](Decoder& d, ItemValue& v) {
       // Only the lowest bit counts. When it is clear, the mode is left alone rather than switched
       // off.
       if ((v.u8() & 1) == 0) return;
       d.info.lensDistortionMode = 2;
       d.store.setInt("lens_distortion_correction", 2);
     }},
    {252, [](Decoder& d, ItemValue& v) {
       // Sixteen bytes are four floats. A shorter item is skipped whole, so the coefficients are
       // never half replaced.
       if (v.size() < 16) return;
       // Kept at a hundred times the value in the header: 0.02 becomes 2.
       for (float& coefficient : d.info.lensDistortionCoefficients) coefficient = v.f32() * 100;
     }},

    // Frame guides
    {55, [](Decoder& d, ItemValue& v) { readGuide(v, d.recording.frameGuide); }},
    {78, [](Decoder& d, ItemValue& v) { readGuide(v, d.recording.actionGuide); }},
    {79, [](Decoder& d, ItemValue& v) { readGuide(v, d.recording.titleGuide); }},
    {91, [](Decoder& d, ItemValue& v) { d.recording.actionGuide = readGuideRatios(d, v); }},
    {92, [](Decoder& d, ItemValue& v) { d.recording.titleGuide = readGuideRatios(d, v); }},
    {89, [](Decoder& d, ItemValue& v) { d.recording.guideEnableBits = v.u8(); }},
    {90, [](Decoder& d, ItemValue& v) { d.recording.guideEnableBits = v.u8(); }},
};
// clang-format on

}  // namespace

// The span refers to a constant table, so callers may hold on to it without copying.
std::span<const HandledItem> sensorItems() { return kSensorItems; }

}  // namespace k7z
