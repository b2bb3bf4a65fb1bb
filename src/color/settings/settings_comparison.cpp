// ProcessingSettings::equals. A field that a table builder reads must be listed here, or stale tables are served.
#include <concepts>
#include <ranges>

#include "color/settings/processing_settings.h"

namespace k7z {
namespace {

using Settings = ProcessingSettings;

// One overload for each kind of field. A class, so that they can call each other in any order.
struct Matcher {
  // Compares the listed members of two objects, each with the overload that suits its type. A
  // member left out of the list is ignored, so leaving one out states that it builds nothing.
  template <typename T, typename... Members>
  static bool fields(const T& a, const T& b, Members... members) {
    // The fold stops at the first mismatch, so the order of the arguments decides how much a miss
    // costs.
    return (match(a.*members, b.*members) && ...);
  }

  // The tolerance is absolute. From 1024 up, neighbouring floats lie more than 1e-4 apart, so a
  // kelvin of 5600 must match exactly. NaN fails the comparison even against itself, so settings
  // that hold one in a compared float never match. Matches do not chain either: 0 matches 0.00008
  // and that matches 0.00016, but 0 does not match 0.00016.
  static bool match(float a, float b) { return std::abs(a - b) <= 1e-4f; }
  // Takes bools and integers of any width. Converted to float they would lose digits, and the
  // handles 16777216 and 16777217 would count as the same LUT.
  static bool match(std::integral auto a, std::integral auto b) { return a == b; }
  static bool match(const CurvePoints& a, const CurvePoints& b) { return a == b; }

  template <std::ranges::range Range>
  static bool match(const Range& a, const Range& b) {
    // Ranges of different length never match. Each pair of elements goes back through `match`, so
    // nested arrays and arrays of structs are compared down to their numbers with the rules above.
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) { return match(x, y); });
  }

  static bool match(const LiftGammaGain& a, const LiftGammaGain& b) {
    return fields(a, b, &LiftGammaGain::lift, &LiftGammaGain::gamma, &LiftGammaGain::gain);
  }

  static bool match(const ColorCalibration& a, const ColorCalibration& b) {
    return fields(a, b, &ColorCalibration::whiteGains, &ColorCalibration::cameraMatrices, &ColorCalibration::whites);
  }

  // Shutter values change from frame to frame and build nothing.
  static bool match(const SensorInfo& a, const SensorInfo& b) {
    // The calibration comes last, and only when `a` carries one inline; otherwise its contents are
    // left out of the comparison.
    return fields(a, b, &SensorInfo::sensorCode, &SensorInfo::filterIndex, &SensorInfo::colorScienceRef,
                  &SensorInfo::sensitivity, &SensorInfo::sensorFactorA, &SensorInfo::sensorFactorB) &&
           (!a.hasInlineCalibration() || match(a.calibration, b.calibration));
  }

  static bool match(const CalibrationPoint& a, const CalibrationPoint& b) {
    return fields(a, b, &CalibrationPoint::temperature, &CalibrationPoint::redGain, &CalibrationPoint::blueGain);
  }

  static bool match(const ProfileRecord& a, const ProfileRecord& b) {
    return fields(a, b, &ProfileRecord::exposureIndex, &ProfileRecord::blackCode, &ProfileRecord::greyCode,
                  &ProfileRecord::whiteCode, &ProfileRecord::nativeRGain, &ProfileRecord::nativeBGain,
                  &ProfileRecord::cameraToXyz);
  }

  static bool match(const MovieColor& a, const MovieColor& b) {
    // When neither clip has a profile, whatever is left in the other fields does not count, so a
    // stray NaN there cannot cause a miss.
    if (!a.present() && !b.present()) return true;
    return match(a.profile.points(), b.profile.points()) && match(a.frameRecord, b.frameRecord) &&
           fields(a.profile, b.profile, &SensorColorProfile::exposureProgram, &SensorColorProfile::kelvin,
                  &SensorColorProfile::whiteBalanceMode, &SensorColorProfile::record);
  }
};

// The fields that a dragged slider changes come first, so that a miss is cheap.
bool sameExposureAndCamera(const Settings& a, const Settings& b) {
  // The version and the section mask have to stay in this list, because `equals` relies on them
  // when it chooses the second comparison.
  return Matcher::fields(a, b, &Settings::kelvin, &Settings::tint, &Settings::exposure, &Settings::vesk,
                         &Settings::brightness, &Settings::iso, &Settings::colorVersion, &Settings::gammaCurve,
                         &Settings::colorSpace, &Settings::premiumMode, &Settings::sensorBlackLevel,
                         &Settings::nativeIso, &Settings::calibrationKey, &Settings::gradeSectionMask,
                         &Settings::sensor, &Settings::movieColor);
}

bool samePaint(const Settings& a, const Settings& b) {
  // These use the sections' own equality and not the tolerance of Matcher.
  return a.blackGammaSection == b.blackGammaSection && a.gammaSection == b.gammaSection &&
         a.userMatrixSection == b.userMatrixSection;
}

bool sameGradeAndOutput(const Settings& a, const Settings& b) {
  // Both the cache of LutSet and that of HalfFloatLutSet compare with this list. `blendBias` and
  // `exposureStops` are in it for buildHalfFloatLutSet, which reads them.
  return Matcher::fields(a, b, &Settings::gradeEnabled, &Settings::contrast, &Settings::saturation, &Settings::redGain,
                         &Settings::greenGain, &Settings::blueGain, &Settings::hqv, &Settings::shadow,
                         &Settings::lumaCurve, &Settings::redCurve, &Settings::greenCurve, &Settings::blueCurve,
                         &Settings::liftGammaGain, &Settings::userLut, &Settings::blackLevel, &Settings::whiteLevel,
                         &Settings::toneGamma, &Settings::rollOff, &Settings::toneMap, &Settings::peakNits,
                         &Settings::integerOutput, &Settings::toneMapFlag, &Settings::hdrModeFlag, &Settings::blendBias,
                         &Settings::exposureStops, &Settings::calibrationMode, &Settings::colorMatchEnabled,
                         &Settings::colorMatchMatrix);
}

}  // namespace

bool ProcessingSettings::equals(const ProcessingSettings& other) const {
  // Asking one side is enough: the first comparison below already requires the same version and
  // mask, so the answer holds for `other` too. A version 5 without GRADE_PRESENT is compared by
  // its grade like the older versions.
  const bool painted = colorVersion == 5 && (gradeSectionMask & GRADE_PRESENT);
  return sameExposureAndCamera(*this, other) && (painted ? samePaint(*this, other) : sameGradeAndOutput(*this, other));
}

}  // namespace k7z
