/*
 * Finds the kelvin and tint that fit the light at a picked point. whiteBalanceAtPoint measures the
 * camera colour there, applies the clip's colour match if it is on, solves for the light and
 * writes the clamped result to the record.
 */
#include "decode/color/white_balance.h"

#include "codecs/codec_kind.h"
#include "color/camera/camera_calibration.h"
#include "color/legacy/camera_matrix.h"
#include "color/settings/curve_build_params.h"
#include "color/settings/processing_record.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

KelvinTint kelvinTintFromRgb(const ClipInfo& info, const Vec3& rgb) {
  // JPEG XS clips are solved from their own colour profile, and the others from the sensor's
  // colour science at the recorded calibration key.
  if (info.recording.codecKind == CODEC_JPEG_XS) return kelvinTintFromRgbCalibrated(info.colorProfile, rgb);
  const float key = calibrationKeyForMode(info.recording.ndShutterType, info.recording.ndStops);
  return solveKelvinTintFromRgb(info.sensor.colorScience(), /*colorVersion=*/3, rgb, key);
}

}  // namespace

ApiStatus whiteBalanceAtPoint(LoadedClip& clip, const PickedPoint& point, ClipProcessingRecord& record) {
  // measureCameraColor relies on the point lying in the clip, so this test comes first.
  if (!point.liesIn(clip.reader())) return STATUS_OUT_OF_RANGE;
  if (clip.info().sensor.isMonochrome()) return STATUS_NOT_SUPPORTED;
  Vec3 color;
  if (const ApiStatus status = measureCameraColor(clip.reader(), point, color); status != STATUS_OK) return status;
  if (const ColorMatch match = clip.colorMatch().get(); match.enabled && hasExtendedFeatures())
    color = match.matrix * color;

  const KelvinTint light = kelvinTintFromRgb(clip.info(), color);
  // Clamping a scratch record limits the two results without touching the host's other fields.
  ClipProcessingRecord limited = defaultProcessingRecord();
  limited.kelvin = light.kelvin;
  limited.tint = light.tint;
  clampProcessingRecord(limited);
  record.kelvin = limited.kelvin;
  record.tint = limited.tint;
  return STATUS_OK;
}

}  // namespace k7z
