/*
 * Packs the colour part of a clip header into a flat record, and builds settings, tables and grade
 * parameters from such a record. fillDecodeContextRecord stores either a movie colour model or a
 * calibration, the latter with a grade if the clip has one. buildProcessingFromDecodeContext turns
 * the record back into a partial ClipInfo through headerOf and completes the host's look from it.
 * The write and read helpers mirror each other, so a field changed in one must be changed in the
 * other.
 */
#include "decode/color/decode_context.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "container/format/k7z_format.h"
#include "decode/sync/frame_decode.h"
#include "decode/sync/frame_grade.h"

namespace k7z {
namespace {

// In the record, the fields of a CameraGradeRecord lie without the gap that aligns its floats.
constexpr size_t kGradeHeadSize = offsetof(CameraGradeRecord, detailDepth) + sizeof(int16_t);
constexpr size_t kGradeTailAt = offsetof(CameraGradeRecord, whiteBalanceGains);
// The tail runs from the first gain to the end of gammaStep, so padding after that field is left
// out as well.
constexpr size_t kGradeTailSize = offsetof(CameraGradeRecord, gammaStep) + sizeof(int16_t) - kGradeTailAt;
// Both directions copy exactly head plus tail, so a change to CameraGradeRecord that no longer
// fills the field stops the build here.
static_assert(kGradeHeadSize + kGradeTailSize == sizeof(DecodeContextRecord::gradeRecord));

using GradeBytes = std::array<uint8_t, sizeof(CameraGradeRecord)>;

void writeGrade(const ClipInfo& info, DecodeContextRecord& record) {
  record.gradeSectionMask = info.gradeSectionMask;
  record.gradeDetailForm = info.gradeDetailForm;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info.grade);
  std::memcpy(record.gradeRecord, bytes, kGradeHeadSize);
  std::memcpy(record.gradeRecord + kGradeHeadSize, bytes + kGradeTailAt, kGradeTailSize);
}

// Reverses writeGrade: the head goes back to offset 0 and the tail to its aligned place behind the
// gap.
void readGrade(const DecodeContextRecord& record, ClipInfo& info) {
  info.gradeSectionMask = record.gradeSectionMask;
  info.gradeDetailForm = record.gradeDetailForm != 0;
  // Zeroed first, because the two copies leave the gap and any end padding unwritten and bit_cast
  // reads the whole array.
  GradeBytes bytes{};
  std::memcpy(bytes.data(), record.gradeRecord, kGradeHeadSize);
  std::memcpy(bytes.data() + kGradeTailAt, record.gradeRecord + kGradeHeadSize, kGradeTailSize);
  info.grade = std::bit_cast<CameraGradeRecord>(bytes);
}

void writeCalibration(const ColorCalibration& calibration, DecodeContextRecord& record) {
  ByteBuffer stored(sizeof record.color.calibration);
  writeColorCalibration(calibration, stored);
  std::ranges::copy(stored.bytes(), record.color.calibration);
}

MovieColorModel movieColorModelOf(const SensorColorProfile& profile) {
  MovieColorModel model{};
  model.exposureProgram = profile.exposureProgram;
  model.whiteBalanceMode = static_cast<uint8_t>(profile.whiteBalanceMode);
  model.pointCount = static_cast<uint8_t>(profile.points().size());
  for (size_t i = 0; i < model.pointCount; ++i) {
    model.temperatures[i] = profile.calibrationPoints[i].temperature;
    model.redGains[i] = profile.calibrationPoints[i].redGain;
    model.blueGains[i] = profile.calibrationPoints[i].blueGain;
  }
  // Both copies start out equal. On the way back, clipLevels go into the clip's profile and
  // frameLevels into the frame's record, so changing one leaves the other alone.
  model.clipLevels = model.frameLevels = movieSensorLevelsOf(profile.record);
  // The matrix is flattened row by row: element 5 comes from row 1, column 2. profileRecordOf uses
  // the same order.
  for (size_t i = 0; i < 9; ++i) model.cameraToXyz[i] = profile.record.cameraToXyz[i / 3][i % 3];
  model.kelvin = profile.kelvin;
  return model;
}

// The levels are a separate argument because the same matrix is joined once with the clip's levels
// and once with the frame's.
ProfileRecord profileRecordOf(const MovieColorModel& model, MovieSensorLevels levels) {
  ProfileRecord record{
      levels.exposureIndex, levels.blackCode, levels.greyCode, levels.whiteCode, levels.redGain, levels.blueGain, {}};
  for (size_t i = 0; i < 9; ++i) record.cameraToXyz[i / 3][i % 3] = model.cameraToXyz[i];
  return record;
}

SensorColorProfile profileOf(const MovieColorModel& model) {
  SensorColorProfile profile;
  profile.exposureProgram = model.exposureProgram;
  profile.whiteBalanceMode = model.whiteBalanceMode;
  // The count comes from the record and may be any number, so it is limited before it bounds the
  // loop.
  profile.calibrationPointCount = std::min<size_t>(model.pointCount, SensorColorProfile::kMaxPoints);
  for (size_t i = 0; i < profile.calibrationPointCount; ++i)
    profile.calibrationPoints[i] = {model.temperatures[i], model.redGains[i], model.blueGains[i]};
  profile.record = profileRecordOf(model, model.clipLevels);
  profile.kelvin = model.kelvin;
  return profile;
}

// As much of a header as colour processing reads.
ClipInfo headerOf(const DecodeContextRecord& record) {
  ClipInfo clip;
  clip.look.blackLevel = static_cast<uint16_t>(record.blackLevel);
  clip.look.colorVersion = static_cast<int32_t>(record.colorVersion);
  clip.look.exposureStops = record.exposureStops;
  clip.lookFromHeader = record.lookFromHeader != 0;
  clip.recording.nativeIso = static_cast<uint16_t>(record.nativeIso);
  // The calibration key and mode are the header's ndStops and ndShutterType under other names, as
  // in fillDecodeContextRecord.
  clip.recording.ndStops = record.calibrationKey;
  clip.recording.ndShutterType = record.calibrationMode;
  clip.sensor.sensorCode = record.sensorCode;
  clip.sensor.filterIndex = record.filterIndex;
  clip.sensor.colorScienceRef = record.colorScience;
  clip.sensor.sensitivity = record.sensitivity;
  clip.sensor.sensorFactorA = record.sensorFactors[0];
  clip.sensor.sensorFactorB = record.sensorFactors[1];
  readGrade(record, clip);

  // This asks the clip as built so far, so every field that the answer depends on must be set
  // above. The answer also decides which part of record.color is read.
  if (clip.isMovieClip()) {
    clip.colorProfile = profileOf(record.color.movie);
  } else {
    ByteBuffer stored = ByteBuffer::wrap(record.color.calibration);
    clip.sensor.calibration = readColorCalibration(stored);
  }
  return clip;
}

}  // namespace

MovieSensorLevels movieSensorLevelsOf(const ProfileRecord& record) {
  return {record.exposureIndex, record.blackCode,   record.greyCode,
          record.whiteCode,     record.nativeRGain, record.nativeBGain};
}

void fillDecodeContextRecord(const ClipInfo& info, DecodeContextRecord& record) {
  const SensorInfo& sensor = info.sensor;
  // Clearing first matters for what is skipped below: a clip without a grade keeps a
  // gradeSectionMask of 0, which buildProcessingFromDecodeContext takes to mean that there is
  // none.
  record = {};
  record.size = DECODE_CONTEXT_RECORD_SIZE;
  record.code = DECODE_CONTEXT_RECORD_CODE;
  record.blackLevel = info.look.blackLevel;
  record.colorVersion = static_cast<uint32_t>(info.look.colorVersion);
  record.nativeIso = info.recording.nativeIso;
  record.sampleEncoding = static_cast<uint32_t>(sampleEncodingOf(info));
  record.sensitivity = sensor.sensitivity;
  record.lookFromHeader = info.lookFromHeader;
  record.monochrome = sensor.isMonochrome();
  record.laterSensor = sensor.sensorCode > 5;
  record.laterHeader = info.headerVersion >= kVersion5;
  record.greenDifference = info.codecVariant == 2;
  record.plainPlanes = info.codecVariant == 0;
  record.sensorFactors[0] = sensor.sensorFactorA;
  record.sensorFactors[1] = sensor.sensorFactorB;
  record.exposureStops = info.look.exposureStops;
  record.calibrationKey = info.recording.ndStops;
  record.calibrationMode = info.recording.ndShutterType;
  // Two stops give a ratio of 4. At 0.99 stops or fewer the field is 0, not a ratio near 1.
  record.exposureRatio = info.look.exposureStops > 0.99f ? std::exp2(info.look.exposureStops) : 0;
  record.filterIndex = sensor.filterIndex;
  record.colorScience = sensor.colorScienceRef;
  record.sensorCode = sensor.sensorCode;

  // A profile with calibration points marks a movie clip here. Such a record gets neither a sensor
  // calibration nor a grade.
  if (!info.colorProfile.points().empty()) {
    record.color.movie = movieColorModelOf(info.colorProfile);
    return;
  }
  writeCalibration(sensor.calibration, record);
  if (info.hasGradeRecord()) writeGrade(info, record);
}

std::optional<ContextProcessing> buildProcessingFromDecodeContext(const DecodeContextRecord& record,
                                                                  const ProcessingSettings& look) {
  // Both marks are checked before any other field is used, since the record comes from the host.
  if (record.size != DECODE_CONTEXT_RECORD_SIZE || record.code != DECODE_CONTEXT_RECORD_CODE) return std::nullopt;
  const ClipInfo clip = headerOf(record);
  FrameDecodeParams params;
  params.look = look;
  // The last argument is 5 only if the record has grade sections, and 4 otherwise.
  params.look.colorVersion =
      clampColorVersion(look.colorVersion, clip.look.colorVersion, record.gradeSectionMask ? 5 : 4);

  ProcessingSettings settings = makeProcessingSettings(params, clip);
  adoptFrameSensor(settings, clip);
  // makeProcessingSettings has seen only the clip's levels, through the profile. The frame's own
  // replace them in frameRecord here, before the tables are acquired from the settings.
  if (clip.isMovieClip())
    settings.movieColor.frameRecord = profileRecordOf(record.color.movie, record.color.movie.frameLevels);
  std::optional<FrameGrade> grade;
  // The version is taken from the finished settings, not from the host's look, because the clamp
  // may have changed it. addTo has to run before acquireLutSet, which works from the settings it
  // changes.
  if (settings.colorVersion == 5)
    grade.emplace(clip.gradeSectionMask, clip.grade, clip.gradeDetailForm).addTo(settings);

  const std::shared_ptr<const LutSet> tables = acquireLutSet(settings);
  if (!tables) return std::nullopt;
  // The grade parameters are computed last because they need the finished tables.
  return ContextProcessing{settings, tables,
                           grade ? std::optional(grade->parameters(settings.gammaCurve, *tables)) : std::nullopt};
}

}  // namespace k7z
