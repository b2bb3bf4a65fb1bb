/*
 * Opens a clip and serves its frames, tracks, audio and metadata from the files behind it. Opening
 * fills info_ and store_, which describe the same clip twice, so a change such as a new frame rate
 * has to reach both. Reads run inside withFiles, which lends the ClipFileSet to a lambda. Frame,
 * track item and audio block numbers count from 0 in the read calls here but from 1 in those of
 * ClipFileSet, hence the + 1 on the way. A read that fails mostly shows as a size of 0.
 */
#include "decode/clip/clip_reader.h"

#include <k7z/processing.h>

#include "codecs/codec_kind.h"
#include "color/lut/lut_registry.h"
#include "container/format/k7z_format.h"
#include "container/frame/frame_visitor.h"
#include "metadata/color_science_sets.h"
#include "metadata/header/header_tags.h"
#include "movie/qrix/mov_clip_file.h"
#include "runtime/buffer_pool.h"
#include "runtime/feature_flags.h"

namespace k7z {

// Null stands for every failure that is handled here: an empty path, files that do not open or
// throw while opening, a clip without frames, or a 3D LUT that cannot be read.
std::shared_ptr<ClipReader> ClipReader::createAndOpen(const std::string& path) {
  if (path.empty()) return nullptr;
  auto reader = std::make_shared<ClipReader>();
  try {
    const OpenResult result = reader->withFiles(
        [&](ClipFileSet& files) { return files.open(path, reader->info_, reader->store_, makeMovClipFile); });
    if (result != OPEN_OK || reader->frameCount() == 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  if (reader->store_.has("3d_lut")) {
    // The reader keeps the holder as a member for as long as it lives, because info_ carries only
    // the handle.
    reader->userLut_ = holdCubeLut(reader->store_.getString("3d_lut"), reader->files_.path());
    if (reader->userLut_.sawUnreadableFile()) return nullptr;  // The camera's picture is not to be had.
    reader->info_.look.userLut = reader->userLut_.handle();
  }
  return reader;
}

float ClipReader::playbackFrameRate() const {
  // A rate above 30 is halved unless the timecode counts every frame: 60 becomes 30, while 24 and
  // 30 stay as they are.
  const float rate = info_.recording.frameRate;
  return rate > 30 && !files_.timecodeCountsEveryFrame() ? rate * 0.5f : rate;
}

bool ClipReader::setFrameRate(uint32_t numerator, uint32_t denominator) {
  // The files are asked first, so that a rate they refuse leaves info_ and store_ untouched.
  if (!files_.setTimecodeRate(numerator, denominator)) return false;
  ClipRecordingInfo& recording = info_.recording;
  recording.frameRateNumerator = numerator;
  recording.frameRateDenominator = static_cast<uint16_t>(denominator);
  recording.frameRate = static_cast<float>(numerator) / static_cast<float>(denominator);
  store_.setInt("framerate_numerator", numerator);
  store_.setInt("framerate_denominator", denominator);
  store_.setFloat("framerate", recording.frameRate);
  // The start timecodes are derived again from frame 1, which must follow the change of rate
  // above. A clip that has none gets an empty string.
  store_.setString("start_absolute_timecode", files_.absoluteTimecode(1).value_or(""));
  store_.setString("start_edge_timecode", files_.edgeTimecode(1).value_or(""));
  return true;
}

int32_t ClipReader::colorGeneration() const {
  const int32_t version = info_.look.colorVersion;
  // Versions 3, 4 and 5 give 2, 3 and 4. Lower ones share COLOR_VERSION_2 and higher ones
  // COLOR_VERSION_4.
  return version < 3 ? COLOR_VERSION_2 : version <= 5 ? version - 1 : COLOR_VERSION_4;
}

uint32_t ClipReader::colorScienceSetCount() const {
  return hasExtendedFeatures() && info_.recording.ndShutterType == -1 ? countFilterVariants(info_) : 0;
}

// Kind and type code must both match, and the first such track wins.
std::optional<size_t> ClipReader::findTrack(TrackKind kind, uint32_t typeCode) const {
  for (size_t track = 0; track < trackCount(); ++track)
    if (trackKind(track) == kind && trackTypeCode(track) == typeCode) return track;
  return std::nullopt;
}

std::optional<FileRange> ClipReader::frameByteRange(size_t file, VideoStream stream, uint64_t frame) {
  std::optional<FileRange> range =
      withFiles([&](ClipFileSet& files) { return files.frameLocation(file, stream, frame); });
  // A frame that has a place in the file but no picture keeps its range with a size of 0, which
  // lets a caller tell it from a frame with no location at all.
  if (range && !holdsPicture(range->size)) range->size = 0;
  return range;
}

std::optional<FileRange> ClipReader::audioBlockByteRange(size_t file, uint64_t block) {
  return withFiles([&](ClipFileSet& files) { return files.audioBlockLocation(file, block); });
}

size_t ClipReader::readTrackItem(size_t track, uint64_t item, MutableByteSpan out) {
  // The buffer must hold the largest item of the clip, not just this one, so a smaller buffer is
  // refused even where the item would fit.
  if (out.size() < files_.maxTrackItemSize()) return 0;
  return withFiles([&](ClipFileSet& files) { return files.readTrackItem(track, item + 1, out); });
}

size_t ClipReader::readAudioBlock(uint64_t block, MutableByteSpan out) {
  if (out.size() < files_.maxAudioBlockSize()) return 0;
  return withFiles([&](ClipFileSet& files) { return files.readAudioBlock(block + 1, out); });
}

uint64_t ClipReader::readAudioSamples(uint64_t first, uint64_t count, MutableByteSpan out) {
  return withFiles(
      [&](ClipFileSet& files) { return files.readAudioSamples(first, count, out, info_.audioChannelCount); });
}

// An exception ends here as a size of 0, so the caller has one kind of failure to handle.
size_t ClipReader::readFrameForDecode(VideoStream stream, uint64_t frame, MutableByteSpan out, uint32_t outputLevel,
                                      MetadataStore& store, ClipInfo& frameInfo) try {
  return withFiles(
      [&](ClipFileSet& files) { return files.readCodestream(stream, frame + 1, out, outputLevel, frameInfo, &store); });
} catch (const std::exception&) {
  return 0;
}

size_t ClipReader::readRawFrame(VideoStream stream, uint64_t frame, MutableByteSpan out) {
  const size_t size = withFiles([&](ClipFileSet& files) { return files.readRawFrame(stream, frame + 1, out); });
  // The size reported can exceed the buffer. Turning that into 0 is what allows verifyStream to
  // cut its buffer to the size returned.
  return size <= out.size() ? size : 0;
}

ApiStatus ClipReader::readFrameMetadata(uint64_t frame, MetadataStore& store, MetadataStore* external,
                                        bool* externalChanged) {
  if (frame >= frameCount()) return STATUS_OUT_OF_RANGE;
  const bool read = withFiles([&](ClipFileSet& files) { return files.readFrameMetadata(frame + 1, store, external); });
  if (external) {
    // The notes are taken even if the read failed or the caller does not ask for the result.
    const bool changed = takeExternalSettingsNotes(*external);
    if (externalChanged) *externalChanged = changed;
  }
  return read ? STATUS_OK : STATUS_INTERNAL_ERROR;
}

// With two exposures both have to pass. Stream B goes first, and if it fails its status is the
// answer and stream A is not read.
ApiStatus ClipReader::verifyFrame(uint64_t frame) {
  if (info_.recording.codecKind == CODEC_JPEG_XS) return STATUS_NOT_SUPPORTED;
  if (hasExtendedHighlights()) return STATUS_INVALID_PARAMETER;  // Its second stream is no track of its own.
  if (frame >= frameCount()) return STATUS_OUT_OF_RANGE;
  if (isDualExposure())
    if (const ApiStatus status = verifyStream(VideoStream::B, frame); status != STATUS_OK) return status;
  return verifyStream(VideoStream::A, frame);
}

ApiStatus ClipReader::verifyStream(VideoStream stream, uint64_t frame) {
  const PooledArray<uint8_t> buffer(files_.videoBufferSize());
  const size_t size = readRawFrame(stream, frame, buffer.span());
  if (size == 0) return STATUS_UNSUITABLE;
  // An empty read and one of at most a page get different statuses, and neither reaches the
  // parser.
  if (size <= kPageSize) return STATUS_INVALID_ARGUMENT;

  std::optional<VideoFrame> parsed = VideoFrame::fromBuffer(buffer.span().first(size));
  if (!parsed) return STATUS_INTERNAL_ERROR;
  // Only the checksums are tested, so no picture comes out. A frame with nothing to verify counts
  // as not supported rather than as good, and STATUS_DECODE_FAILED stands for a mismatch alone.
  switch (FrameVisitor(nullptr, nullptr).decodeFramePayload(*parsed, PayloadMode::Verify)) {
    case PayloadResult::Ok: return STATUS_OK;
    case PayloadResult::NothingToVerify: return STATUS_NOT_SUPPORTED;
    case PayloadResult::CrcMismatch: return STATUS_DECODE_FAILED;
    default: return STATUS_INTERNAL_ERROR;
  }
}

void ClipReader::releaseCache() {
  withFiles([](ClipFileSet& files) { files.releaseHandles(); });
}

}  // namespace k7z
