/*
 * Computes camera and white-balance matrices, each with its inverse, for sensor codes 16 and 17.
 * frameColorMatrices checks the record and the sensor, clears the output and passes it to a
 * MatrixQuery. The query fills it from one frame's header, or from the clip header and, for a
 * camera that can switch, from a few frames as well. Set 1 belongs to headers whose ndStops is
 * above 0 and set 0 to the rest.
 */
#include "decode/color/color_matrices.h"

#include <cstring>

#include "color/vym2/pipeline_context.h"
#include "decode/clip/clip_reader.h"
#include "decode/sync/frame_decode.h"

namespace k7z {
namespace {

// The one camera that can change its calibration while it records.
constexpr uint16_t kSwitchingCameraModel = 27;

bool hasTwoCalibrations(const SensorInfo& sensor) { return sensor.sensorCode == 16 || sensor.sensorCode == 17; }

InvertibleMatrix invertible(const Matrix3& forward, const Matrix3& inverse) {
  InvertibleMatrix both;
  std::memcpy(both.forward, &forward, sizeof both.forward);
  std::memcpy(both.inverse, &inverse, sizeof both.inverse);
  return both;
}

class MatrixQuery {
 public:
  MatrixQuery(ClipReader& reader, const ClipProcessingRecord& record, ColorMatricesRecord& out)
      : reader_(reader), out_(out) {
    // frameColorMatrices has already refused a record with other codes, so only kelvin and tint
    // need to be taken from it.
    params_.look.colorVersion = 4;
    params_.look.gammaCurve = GAMMA_QLOG10;
    params_.look.colorSpace = COLOR_SPACE_ZAV_WIDE_GAMUT;
    params_.look.kelvin = record.kelvin;
    params_.look.tint = record.tint;
  }

  bool ofFrame(uint64_t frame) { return frame < reader_.frameCount() && tryFrame(frame, /*eitherSet=*/true); }

  bool ofClip() {
    const ClipInfo& clip = reader_.info();
    const bool canSwitch = clip.cameraModelId == kSwitchingCameraModel;
    if (!fillSet(canSwitch && clip.recording.ndStops > 0 ? 1 : 0, clip)) return false;
    // Whether the search finds anything is ignored, because one valid set is enough for a true
    // answer.
    if (canSwitch) searchForOtherSet();
    return true;
  }

 private:
  // The last frame is the likeliest to differ from the first; after that, every other one.
  void searchForOtherSet() {
    const uint64_t count = reader_.frameCount();
    if (count < 2 || tryFrame(count - 1, /*eitherSet=*/false) || count <= 4) return;
    // With 10 frames, frame 9 has been tried already and the loop tries 2, 4 and 6 until one fills
    // the other set.
    for (uint64_t frame = 2; !tryFrame(frame, /*eitherSet=*/false) && frame + 4 < count;) frame += 2;
  }

  // Fills the set that the frame uses; unless `eitherSet`, only when it is the other set that is known already.
  bool tryFrame(uint64_t frame, bool eitherSet) {
    ClipInfo info;
    // `frame` counts from 0, as the test against frameCount shows, while readFrameInfo is given a
    // number one higher.
    if (!reader_.withFiles([&](ClipFileSet& files) { return files.readFrameInfo(frame + 1, info); })) return false;
    const float key = info.recording.ndStops;
    const size_t set = key > 0 ? 1 : 0;
    // A negative or NaN key fails the first test. fillSet stands last because it writes to the
    // output.
    return key >= 0 && (eitherSet || out_.valid[1 - set]) && fillSet(set, info);
  }

  bool fillSet(size_t set, const ClipInfo& header) {
    ProcessingSettings settings = makeProcessingSettings(params_, header);
    adoptFrameSensor(settings, header);
    const std::optional<CameraMatrices> matrices = computeCameraMatrices(settings);
    // Nothing is written before this test, so a failure leaves a set that was filled earlier as it
    // was.
    if (!matrices || !isFinite(matrices->gainMatrix) || !isFinite(matrices->cameraMatrix)) return false;
    // Both sets share this one matrix, so the set filled last determines it.
    out_.camera = invertible(matrices->cameraMatrix, matrices->cameraInverse);
    out_.whiteBalance[set] = invertible(matrices->gainMatrix, matrices->gainInverse);
    out_.valid[set] = 1;
    return true;
  }

  ClipReader& reader_;
  ColorMatricesRecord& out_;
  FrameDecodeParams params_;
};

}  // namespace

ApiStatus frameColorMatrices(ClipReader& reader, int64_t frame, const ClipProcessingRecord& record,
                             ColorMatricesRecord& out) {
  if (record.colorVersion != COLOR_VERSION_4 || record.colorSpace != COLOR_SPACE_ZAV_WIDE_GAMUT ||
      record.gammaCurve != GAMMA_QLOG10)
    return STATUS_INVALID_PARAMETER;
  if (!hasTwoCalibrations(reader.info().sensor)) return STATUS_NOT_SUPPORTED;

  // The two reserved words keep what the host put there, and everything else is cleared.
  out = {{}, {out.reserved[0], out.reserved[1]}, {}, {}};
  MatrixQuery query(reader, record, out);
  // Any other negative frame becomes a huge unsigned number, which ofFrame refuses as lying past
  // the end.
  const bool found = frame == -1 ? query.ofClip() : query.ofFrame(static_cast<uint64_t>(frame));
  return found ? STATUS_OK : STATUS_NOT_SUPPORTED;
}

}  // namespace k7z
