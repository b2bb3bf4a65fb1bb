// Opening a movie file as a clip of one segment.
#include <k7z/processing.h>

#include <cmath>
#include <exception>

#include "color/camera/camera_calibration.h"
#include "container/clip_file_set.h"
#include "container/clip_keys.h"
#include "metadata/metadata_store.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

void setK7ZMovieDefaults(ClipInfo& info, MetadataStore& store) {
  ClipRecordingInfo& recording = info.recording;
  info.sensor.defaultDeb = 1;
  // Here -1 means that the header stated nothing. This runs after applyHeader, so stated values
  // are kept.
  if (recording.colorSpace == -1) recording.colorSpace = COLOR_SPACE_ZAV_WIDE_GAMUT;
  if (recording.gamma == -1) recording.gamma = GAMMA_QLOG10;
  // Tests the values as they now stand, so the key is set whether this pair was stated or filled
  // in above. A header with another gamma or colour space gets no such default.
  if (!store.has("output_transform") && recording.colorSpace == COLOR_SPACE_ZAV_WIDE_GAMUT &&
      recording.gamma == GAMMA_QLOG10)
    store.setInt("output_transform", 1);
  if (!store.has("zavcode")) store.setString("zavcode", "K7Z PE");
  if (store.has("lens_focus_distance")) store.setInt("lens_distance_units", 0);
}

// Unlike the K7Z defaults, these replace whatever the header supplied.
void setQrixMovieDefaults(ClipInfo& info, MetadataStore& store) {
  info.sensor.defaultDeb = 0;
  info.recording.colorSpace = COLOR_SPACE_REC709;
  info.recording.gamma = GAMMA_BT1886;
  store.setString("zavcode", "Qrix");
}

// These cameras record no white balance or ISO to decode with, only the profile from which both follow.
void setNativeLook(ClipInfo& info, MetadataStore& store) {
  CameraLookSettings& look = info.look;
  // The colour profile must be settled by now, since all four values are looked up from it.
  const NativeWhiteBalanceAndIso native = cameraNativeWhiteBalanceAndIso(info.colorProfile);
  look.kelvin = native.white.kelvin;
  look.tint = native.white.tint;
  look.iso = static_cast<uint16_t>(native.sensitivity.iso);
  look.exposureAdjust = native.sensitivity.stops;
  // The keys repeat the fields just set, so that the store and the look agree.
  store.setFloat("exposure_adjust", look.exposureAdjust);
  store.setInt("iso", look.iso);
  store.setFloat("white_balance_kelvin", look.kelvin);
  store.setFloat("white_balance_tint", look.tint);
}

}  // namespace

// The try block spans the whole function, so an exception from the opener or the reader becomes a
// failed open, and open() then resets the half-filled set.
OpenResult ClipFileSet::openMovieFile(const std::string& path, ClipInfo& info, MetadataStore& store,
                                      const MovieOpener& opener) try {
  std::unique_ptr<MovieMediaFile> movie = opener();
  ClipFileInfo fileInfo;
  if (const OpenResult result = movie->open(path, fileInfo, store); result != OPEN_OK) return result;
  // Taken before the move below. The segment owns the object, and moving its unique_ptr does not
  // change the object's address.
  movie_ = movie.get();
  if (fileInfo.path.empty()) fileInfo.path = path;  // from a reader that does not name the file it opened
  // Must also come before fileInfo is moved from.
  path_ = fileInfo.path;
  segments_.push_back({std::move(movie), std::move(fileInfo)});
  return adoptMovieFile(info, store);
} catch (const std::exception&) {
  return OPEN_FAILED;
}

OpenResult ClipFileSet::adoptMovieFile(ClipInfo& info, MetadataStore& store) {
  constexpr int64_t kFirstFrameReadSize = 4096;  // the first frame's tags must lie within it
  const ClipFileInfo& file = segments_.front().info;
  // Zero rates are refused before adoptSegments divides one by the other.
  if (file.frameRateNumerator == 0 || file.frameRateDenominator == 0 || file.width == 0 || file.height == 0)
    return OPEN_BAD_FILE;
  if (!adoptSegments(info)) return OPEN_FAILED;
  // Rounds up, so 23.976 counts as 24 and 29.97 as 30.
  startTimecodes(file.edgeTimecodeText, file.absoluteTimecodeText,
                 truncateTo<uint64_t>(std::ceil(info.recording.frameRate)), false);
  if (store.has("record_framerate")) info.recording.recordFrameRate = store.getFloat("record_framerate");

  // Comes before the defaults, which fill only the gaps in one kind of movie and overwrite in the
  // other.
  movie_->applyHeader(info, store);
  if (kind() == CLIP_KIND_K7Z_MOVIE)
    setK7ZMovieDefaults(info, store);
  else
    setQrixMovieDefaults(info, store);
  if (store.has("exposure_time")) info.sensor.exposureTime = store.getFloat("exposure_time");
  if (!store.has("sensor_name")) store.setString("sensor_name", "PEVRA");
  setSizeAndRateKeys(file, info.recording.frameRate, store);
  setStartTimecodeKeys(store);

  // The read also reports how much of a frame its tags need. open() keeps that number for later
  // frames, so one beyond the limit makes the file unusable.
  if (!movie_->readFrameMetadata(1, kFirstFrameReadSize, info, store) || info.frameHeaderReadSize > kFirstFrameReadSize)
    return OPEN_BAD_FILE;
  store.setString("clip_uuid", formatClipUuid(info.recording));
  // Comes last, so that it replaces any white balance and ISO stored by the steps above.
  setNativeLook(info, store);
  return OPEN_OK;
}

}  // namespace k7z
