/*
 * Completes a clip's fields and metadata keys once the header items have been read. The function
 * at the end runs steps that share the decoder: they read its scratch values and the fields set so
 * far, and write to the look, sensor and recording fields and to the store. Both kinds of clip get
 * the common steps before and after a branch, in which a movie clip needs little and the other
 * kind goes through sensor, colour, look and format. The order matters, as several steps adjust a
 * value that a later one reads or stores.
 */
#include "metadata/header/derivation_pass.h"

#include <k7z/processing.h>

#include "color/legacy/default_camera.h"
#include "color/settings/iso.h"
#include "metadata/camera_tables.h"
#include "metadata/header/compression_name.h"
#include "metadata/header/frame_guides.h"
#include "metadata/header/header_items.h"
#include "metadata/header/resolution_format.h"
#include "metadata/header/sensor_derivations.h"

namespace k7z {
namespace {

using Decoder = HeaderTagDecoder;

void setIntIfAbsent(MetadataStore& store, std::string_view key, uint32_t value) {
  if (!store.has(key)) store.setInt(key, value);
}

void limitLensCorrection(Decoder& d) {
  // Any one of the three conditions switches the correction off, both in the field and in the
  // store.
  if (d.look.exposureStops > 0 || d.sensor.isMonochrome() || d.info.hasGradeRecord()) {
    d.info.lensDistortionMode = 0;
    d.store.erase("lens_distortion_correction");
  }
}

void deriveCameraGrade(Decoder& d) {
  if (!d.info.hasGradeRecord()) return;
  formatGradeRecordText(d.grade, d.store, d.info.gradeSectionMask, d.info.gradeDetailForm);
  // These versions steer later steps: correctFirstWhiteBalance skips the clip, and
  // deriveColorVersions keeps the 5 and does not copy the 4.
  d.look.colorVersion = 4;
  d.look.defaultColorVersion = 5;
  pickColorSpaceGamma(d.info.gradeColorSpace, d.info.gradeGamma, d.scratch.gradeColorSpacePair,
                      d.scratch.gradeGammaPair, false);
}

void deriveOutputTransform(Decoder& d) {
  const bool switchedOff = d.look.highlightRollOff == ROLL_OFF_NONE && d.look.outputToneMap == TONE_MAP_NO_CONTRAST;
  // The key is consulted only when both settings are off; a look that has either one keeps what it
  // has.
  if (switchedOff && d.store.getInt("output_transform") == 1) {
    d.look.highlightRollOff = ROLL_OFF_SOFT;
    d.look.outputToneMap = TONE_MAP_MEDIUM_CONTRAST;
  }
}

void deriveCameraPosition(Decoder& d) {
  if (d.recording.stereoKind == 0) return;
  std::string position = d.store.getString("camera_position");
  const char letter = cameraPositionLetter(position.empty() ? '\0' : position[0], d.recording.stereoKind);
  if (letter == '\0') return;
  // Only the first character is replaced, so whatever follows it in the recorded position is kept.
  if (!position.empty()) position[0] = letter;
  d.store.setString("camera_position", position);
}

void deriveFlips(Decoder& d) {
  // Flags of 3 set both keys; a clear bit writes nothing and leaves an existing key alone.
  if (d.sensor.flipFlags & 2) d.store.setInt("flip_horizontal", 1);
  if (d.sensor.flipFlags & 1) d.store.setInt("flip_vertical", 1);
}

void correctFirstWhiteBalance(Decoder& d) {
  // Has to run before deriveLookKeys, which copies kelvin and tint to the store.
  if (d.look.colorVersion != 1) return;
  const KelvinTint white =
      correctWhiteBalanceForColorScience(19, {d.look.kelvin, d.look.tint}, d.sensor.colorScience());
  d.look.kelvin = white.kelvin;
  d.look.tint = white.tint;
}

bool deriveSensorKeys(Decoder& d) {
  const std::optional<SensorIdentity> sensor = lookupSensor(d.info);
  if (!sensor) return false;
  setIntIfAbsent(d.store, "sensor_id", sensor->id);
  if (sensor->name && !d.store.has("sensor_name")) d.store.setString("sensor_name", sensor->name);
  return true;
}

void deriveColorVersions(Decoder& d) {
  int32_t& version = d.look.defaultColorVersion;
  // Written through the reference, so the look keeps the version that was settled on.
  if (version == 0) version = d.look.colorVersion;
  d.store.setInt("clip_default_color_version", version == 5   ? COLOR_VERSION_5
                                               : version == 4 ? COLOR_VERSION_4
                                                              : COLOR_VERSION_3);
  // The same adjustment goes under a different key depending on the version, and only one of the
  // two is written here.
  d.store.setFloat(version >= 4 ? "exposure_adjust" : "vesk_control", d.look.exposureAdjust);
}

void deriveColorDefaults(Decoder& d) {
  ClipRecordingInfo& r = d.recording;
  const HeaderTagScratch& s = d.scratch;
  // Movie clips take the newer path whatever their header version.
  if (d.version < 0x600 && !d.info.isMovieClip()) {
    const bool model13 = d.info.cameraModelId == 13;
    return pickLegacyColorSpaceGamma(r.colorSpace, r.gamma, s.legacyColorIndex, s.colorSpacePair, s.gammaPair, model13);
  }
  // The defaults go in first because pickColorSpaceGamma leaves an output alone when the header
  // has no usable code for it.
  r.colorSpace = d.info.hasGradeRecord() ? COLOR_SPACE_REC709 : COLOR_SPACE_ZAV_WIDE_GAMUT;
  r.gamma = d.info.hasGradeRecord() ? GAMMA_BT1886 : GAMMA_QLOG10;
  pickColorSpaceGamma(r.colorSpace, r.gamma, s.colorSpacePair, s.gammaPair, true);
}

void deriveRawDefaults(Decoder& d) {
  const bool oldestHeader = d.version < 0x300;
  if (oldestHeader) d.sensor.defaultDeb = 1;
  // An early sensor is not enough: the header must also be older than 3.0 or have asked for
  // extended highlights.
  if (d.sensor.sensorCode <= 5 && (oldestHeader || d.scratch.extendedHighlights)) d.store.setFloat("hqv", 1);
}

void deriveLookKeys(Decoder& d) {
  CameraLookSettings& look = d.look;
  d.store.setFloat("white_balance_kelvin", look.kelvin);
  d.store.setFloat("white_balance_tint", look.tint);

  if (look.iso != 0) {
    d.info.lookFromHeader = true;
  } else {
    // The first firmware recorded sensitivity as stops from ISO 320.
    const SnappedIso snapped = snapIsoToStandard(320, look.exposure);
    look.iso = static_cast<uint16_t>(snapped.iso);
    look.exposure = snapped.stops;
  }
  d.store.setFloat("exposure_compensation", look.exposure);
  d.store.setInt("iso", look.iso);

  // The overall gain is folded into each channel, in the look as well as in the store: red 1.5
  // with gain 2 becomes 3. Running this step twice would apply the gain twice.
  d.store.setFloat("digital_gain_red", look.redGain *= look.gain);
  d.store.setFloat("digital_gain_green", look.greenGain *= look.gain);
  d.store.setFloat("digital_gain_blue", look.blueGain *= look.gain);
  setIntIfAbsent(d.store, "iso_calibration_version", d.sensor.sensorCode == 10 || d.sensor.sensorCode == 12 ? 2 : 1);
}

void deriveFormat(Decoder& d) {
  // The key and the resolution format must both get the corrected mode, not the recorded one.
  const uint32_t mode = correctAnamorphicMode(d.scratch.anamorphicMode, d.version, d.info.firmwareBuild,
                                              d.recording.width, d.recording.height);
  d.store.setInt("anamorphic_mode", mode);
  setResolutionFormat(d.info, d.store, mode);
}

bool deriveForK7ZClip(Decoder& d) {
  const HeaderTagScratch& s = d.scratch;
  deriveFlips(d);
  setCompressionName(d.info, d.store, d.version, s.compressionRatioX100);
  correctFirstWhiteBalance(d);
  // What the steps above have set stays when either lookup fails, but none of the steps below is
  // run.
  if (!deriveSensorKeys(d) || !remapColorScienceCode(s.calibrationPresent, d.info)) return false;
  deriveColorVersions(d);
  deriveColorDefaults(d);
  deriveRawDefaults(d);
  deriveLookKeys(d);
  deriveFormat(d);
  setIntIfAbsent(d.store, "user_timecode_preference", 1);
  // The stereo item wins, even with a value of 0; the linked camera setup counts only when that
  // item was absent.
  d.store.setInt("stereo_setup", s.stereoValue != s.kNoStereoValue ? s.stereoValue : s.linkedCameraSetup);
  return true;
}

// A movie file says the rest in its own boxes.
void deriveForMovieClip(Decoder& d) {
  deriveColorDefaults(d);
  if (d.scratch.lens.mountCode == 0) {
    // Set in the scratch values as well, since setLensApertureAndFocus receives them at the end of
    // the pass.
    d.scratch.lens.mountCode = 8;
    d.store.setString("lens_mount", "Pevra");
  }
}

}  // namespace

bool runDerivationPass(Decoder& d) {
  HeaderTagScratch& s = d.scratch;
  const bool movie = d.info.isMovieClip();
  if (!d.store.has("clip_uuid")) d.store.setStdString("clip_uuid", formatClipUuid(d.recording));
  // Movie clips skip this check and the ones in deriveForK7ZClip, so the pass does not return
  // false for them.
  if (!movie && !resolveSensorColorScience(d.version, d.info, s.calibrationPresent, s.colorScienceCode)) return false;

  limitLensCorrection(d);
  deriveCameraGrade(d);
  deriveOutputTransform(d);
  deriveCameraPosition(d);
  setOlpfKeys(d.info, d.store, s.olpfFlags, s.olpfText);
  if (movie)
    deriveForMovieClip(d);
  else if (!deriveForK7ZClip(d))
    return false;

  // The guides are repaired first, since setUserGuideKeys stores fractions of the rectangles and
  // the enable bits as it finds them.
  normalizeFrameGuide(d.recording, d.store);
  setUserGuideKeys(d.recording, d.store);
  setLensApertureAndFocus(d.store, d.version, s.lens);
  return true;
}

}  // namespace k7z
