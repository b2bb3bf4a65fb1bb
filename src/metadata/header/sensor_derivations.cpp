/*
 * Corrects what a camera reports about its sensor and decides which colour calibration the clip
 * uses. resolveSensorColorScience takes one of three routes: cameras known to report a wrong code,
 * sensor code 0, or a table of built-in calibrations. Each route leaves its choice in
 * sensor.colorScienceRef, and the common end weighs that against a calibration carried by the
 * clip. remapColorScienceCode works on that result, so it has to run afterwards. The functions
 * share their state through ClipInfo and change it in place.
 */
#include "metadata/header/sensor_derivations.h"

#include <algorithm>
#include <iterator>

#include "metadata/camera_tables.h"
#include "metadata/clip_info.h"
#include "metadata/color_science_sets.h"
#include "metadata/metadata_store.h"
#include "metadata/number_text.h"

namespace k7z {
namespace {

// By sensor code.
constexpr SensorIdentity kSensorTable[] = {
    {0, "ENIGRA 4.5K S35"},
    {1, "ENIGRA-X 4.5K S35"},
    {1, "ENIGRA-X 4.5K S35"},
    {2, "ENIGRA-X 3K 2/3\""},
    {1, "ENIGRA-X 5K S35"},
    {3, "ENIGRA-X 5K S35 MONOCHROME"},
    {4, "WYVRIN 6K S35"},
    {5, "WYVRIN 6K S35 MONOCHROME"},
    {8, "WYVRIN 4.5K S35"},
    {7, "WYVRIN 8K VV"},
    {6, "KALDOR 8K S35"},
    {7, "WYVRIN 8K VV"},
    {13, "DUVARI 5K S35"},
    {10, "KALDOR 8K S35 MONOCHROME"},
    {11, "GORVAN 8K VV"},
    {12, "GORVAN 8K VV MONOCHROME"},
    {14, "TARSIL"},
    {15, "X-FENRA VV"},
    {16, "X-FENRA S35"},
    {17, nullptr},
    {18, nullptr},
    {19, nullptr},
    {20, nullptr},
    {21, nullptr},
    {22, nullptr},
};
// lookupSensor indexes the table directly after checking against kMaxSensorCode, so a new row and
// that constant have to change together.
static_assert(std::size(kSensorTable) == kMaxSensorCode + 1);

// The sensors and filters whose calibrations are built in. Early firmware gave some filters another's index.
struct BuiltInScience {
  // Sensor code and reported filter are the search key; the other two replace the filter index and
  // give the calibration code. With {4, 3, 1, 5}, sensor 4 reporting filter 3 is treated as filter
  // 1 and uses calibration 5.
  uint8_t sensorCode;
  uint32_t reportedFilter;
  uint32_t filter;
  int32_t code;
};

// clang-format off
constexpr BuiltInScience kBuiltInSciences[] = {
    {1, 0, 0, 1}, {1, 1, 1, 4},
    {2, 0, 0, 3}, {2, 1, 1, 2},
    {3, 1, 1, 6},
    {4, 1, 1, 5}, {4, 2, 2, 7}, {4, 3, 1, 5},
    {5, 1, 3, 8}, {5, 3, 3, 8}, {5, 4, 4, 9},
    {6, 1, 6, 11}, {6, 6, 6, 11}, {6, 7, 7, 12}, {6, 8, 8, 11}, {6, 9, 9, 13}, {6, 10, 10, 14}, {6, 11, 11, 15},
    {6, 12, 12, 15},
};
// clang-format on

bool hasNdMount(const ClipInfo& info) { return info.recording.ndShutterType >= 0 && info.recording.ndShutterType <= 2; }

// Firmware texts run "21.4.1#25": from version 20 and build 20 on, the camera used the second colour version.
bool firmwareUsesColorVersion2(std::string_view text) {
  // The '#' has to be confirmed before the build is read: npos + 1 wraps to 0, and the major
  // version would then be taken for the build.
  const size_t mark = text.rfind('#');
  return text.size() > 8 && mark != text.npos && parseLeadingInt(text) >= 20 &&
         parseLeadingInt(text.substr(mark + 1)) >= 20;
}

// At most one branch runs, so an 800 that has just become 200 is not turned back by the second
// test. Values that fit no branch stay as reported.
void correctNativeIso(ClipInfo& info) {
  uint16_t& iso = info.recording.nativeIso;
  if (iso == 800 && firmwareBuildBeforeIsoChange(info.firmwareBuild))
    iso = 200;
  else if (iso == 200 && firmwareBuildInIsoChange(info.firmwareBuild))
    iso = 800;
  else if (iso == 500 && firmwareBuildWithIso555(info.firmwareBuild))
    iso = 555;
}

// Two filters went on sale before the firmware recorded their calibrations. True when this supplies one.
bool supplyMissingCalibration(ClipInfo& info, uint16_t& colorScienceCode) {
  SensorInfo& sensor = info.sensor;
  uint16_t& iso = info.recording.nativeIso;
  // Both pairs of ISO and code end up as 410 and 25. The code is a reference, so the caller goes
  // on with the corrected one. Set 103 has to exist, since the result is dereferenced at once; the
  // same goes for 104 below.
  if (sensor.sensorCode == 6 && sensor.filterIndex == 15 && info.recording.ndShutterType == -1 &&
      ((iso == 431 && colorScienceCode == 20) || (iso == 410 && colorScienceCode == 25))) {
    sensor.calibration = findColorScienceSet(103)->calibration;
    iso = 410;
    colorScienceCode = 25;
    return true;
  }
  // The filter index changes from 4 to 14 here, while ISO and code stay as they are.
  if (sensor.sensorCode == 7 && sensor.filterIndex == 4 && colorScienceCode == 24) {
    sensor.calibration = findColorScienceSet(104)->calibration;
    sensor.filterIndex = 14;
    return true;
  }
  return false;
}

// The first cameras with the second sensor all gave it one of the old codes. True when this is one of them.
bool resolveMisreportedSensor(uint16_t headerVersion, ClipInfo& info) {
  SensorInfo& sensor = info.sensor;
  // After header version 5.0, code 2 was shared by two sensors, which only the recorded width can
  // tell apart.
  const bool sharedCode = headerVersion > 0x500 && sensor.sensorCode == 2;
  const bool oldCode = (info.cameraModelId == 4 || info.cameraModelId == 5) && sensor.sensorCode <= 3;
  // Version 5.0 itself goes on whatever code it reports.
  if (headerVersion != 0x500 && !sharedCode && !oldCode) return false;

  // In a newer header, code 2 with a width of 3072 becomes sensor 3 with calibration 6; with a
  // width of 5120 it becomes sensor 4 with calibration 5.
  const bool smallSensor = sharedCode && info.recording.width <= 3072;
  sensor.sensorCode = smallSensor ? 3 : 4;
  sensor.colorScienceRef = smallSensor ? 6 : 5;
  // A shared code keeps a colour version above 3, the other cases are set to exactly 3.
  info.look.colorVersion = sharedCode ? std::max(info.look.colorVersion, 3) : 3;
  return true;
}

// Sensor 0 has a calibration for filter 0 only, and any other filter means false. Colour versions
// 1 and 2 are decided afresh from the firmware text; a version of 3 or more stays.
bool resolveFirstSensor(ClipInfo& info) {
  info.sensor.colorScienceRef = 0;
  if (info.sensor.filterIndex != 0) return false;
  if (info.look.colorVersion <= 2) info.look.colorVersion = firmwareUsesColorVersion2(info.firmwareVersionText) ? 2 : 1;
  return true;
}

// Leaves kNoColorScience when the clip needs a calibration of its own.
void chooseBuiltInScience(ClipInfo& info) {
  SensorInfo& sensor = info.sensor;
  // These cameras are moved to sensor 5 with filter 4 before the search, so that the row {5, 4, 4,
  // 9} is found and calibration 9 is used.
  if (sensor.sensorCode == 4 && cameraIdInPartNumberTable(info.cameraPin)) {
    sensor.sensorCode = 5;
    sensor.filterIndex = 4;
    info.recording.nativeIso = 1312;
  }
  const BuiltInScience* row = std::ranges::find_if(kBuiltInSciences, [&](const BuiltInScience& r) {
    return r.sensorCode == sensor.sensorCode && r.reportedFilter == sensor.filterIndex;
  });
  if (row == std::end(kBuiltInSciences)) {
    // The filter index is left as reported here, and supplyMissingCalibration still tests it.
    sensor.colorScienceRef = SensorInfo::kNoColorScience;
    return;
  }
  sensor.filterIndex = row->filter;
  // Code 1 becomes 3 for cameras with a listed part number; the other codes are taken from the row
  // unchanged.
  sensor.colorScienceRef = row->code == 1 && cameraIdHasListedPartNumber(info.cameraPin) ? 3 : row->code;
}

}  // namespace

std::optional<SensorIdentity> lookupSensor(const ClipInfo& info) {
  const uint8_t code = info.sensor.sensorCode;
  if (code > kMaxSensorCode) return std::nullopt;
  // These two cases share a code with another sensor and must be settled before the table is read.
  // Camera model or filter index tells them apart.
  if (code == 6 && info.cameraModelId == 12) return SensorIdentity{9, "WYVRIN 5K S35"};
  if (code == 8 && info.sensor.filterIndex == 22) return SensorIdentity{8, "WYVRIN 4K S35"};
  return kSensorTable[code];
}

bool resolveSensorColorScience(uint16_t headerVersion, ClipInfo& info, bool& calibrationPresent,
                               uint16_t colorScienceCode) {
  SensorInfo& sensor = info.sensor;
  // Has to come first: the cameras it catches may also report code 0 and would otherwise end up in
  // the next branch.
  if (resolveMisreportedSensor(headerVersion, info)) {
    // Its calibration is built in.
  } else if (sensor.sensorCode == 0) {
    if (!resolveFirstSensor(info)) return false;
  } else {
    info.look.colorVersion = std::max(info.look.colorVersion, 3);
    if (sensor.sensorCode > kMaxSensorCode) return false;
    chooseBuiltInScience(info);
    // A calibration from the clip itself is never replaced. When one is supplied, colorScienceCode
    // may change too, and the lines below use the new value.
    if (!calibrationPresent) calibrationPresent = supplyMissingCalibration(info, colorScienceCode);
    if (sensor.sensorCode == 6) correctNativeIso(info);
  }

  // No built-in calibration fits, so the clip must bring one, and its own code is recorded with
  // it.
  if (sensor.colorScienceRef == SensorInfo::kNoColorScience) {
    if (!calibrationPresent) return false;
    sensor.colorScienceRef = colorScienceCode;
  } else if (sensor.filterIndex != 10 || !hasNdMount(info)) {
    // A built-in calibration wins over the clip's own, except for filter 10 with the
    // neutral-density mount, where the clip's is kept.
    calibrationPresent = false;
  }
  if (calibrationPresent) sensor.colorScienceRef |= SensorInfo::kInlineCalibrationBit;

  // Done last, because the steps above test for code 6. A width of 8192 or more turns it into 9.
  if (sensor.sensorCode == 6 && info.recording.width > 8191) sensor.sensorCode = 9;
  return true;
}

bool remapColorScienceCode(bool calibrationPresent, ClipInfo& info) {
  // With an inline calibration the code carries an extra bit and needs no remapping. The
  // comparisons below therefore see plain codes.
  if (calibrationPresent || !hasNdMount(info)) return true;
  int32_t& code = info.sensor.colorScienceRef;
  // 5 becomes 105 and 15 becomes 115. Codes 8 to 10 pass unchanged, and any other code has no
  // match for the mount.
  if (code == 5 || code == 15) {
    code += 100;
    return true;
  }
  return code >= 8 && code <= 10;  // monochrome
}

void setOlpfKeys(ClipInfo& info, MetadataStore& store, std::array<uint8_t, 2> flags, std::string_view text) {
  int32_t& interchangeable = info.sensor.olpfInterchangeable;
  // The first rule depends on the camera model, the second on the flags: a first flag of 1 gives 2
  // when the second is 0, and 1 when it is 1 or 255. Other combinations leave the field as it was.
  if (flags[1] == 255 && info.cameraModelId >= 8 && info.cameraModelId <= 10 && info.sensor.sensorCode != 8)
    interchangeable = 2;
  else if (flags[0] == 1 && (flags[1] == 255 || flags[1] <= 1))
    interchangeable = flags[1] == 0 ? 2 : 1;
  // The key only says yes or no; the field keeps the difference between 1 and 2.
  store.setInt("sensor_olpf_interchangeable", interchangeable != 0);

  // A text from the camera goes before the name known for the filter index. With neither, the key
  // is not set.
  if (!text.empty())
    store.setString("sensor_olpf_name", text == "M&zavsub2;V" ? "M2V" : text);
  else if (const char* name = olpfName(info.sensor.filterIndex))
    store.setString("sensor_olpf_name", name);
}

}  // namespace k7z
