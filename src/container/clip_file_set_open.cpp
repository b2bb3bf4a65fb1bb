// Opening a clip: finding its K7Z segments and describing it from the first of them.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "container/atom_visitors.h"
#include "container/clip_file_set.h"
#include "container/clip_keys.h"
#include "container/format/audio_header_atom.h"
#include "container/format/k7z_format.h"
#include "container/frame/frame_visitor.h"
#include "container/segment/k7z_file.h"
#include "container/segment_name.h"
#include "metadata/camera_tables.h"
#include "metadata/metadata_store.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

// What two files must have in common to be segments of one recording.
auto recordingTraits(const ClipFileInfo& file) {
  // The tuple holds references and copies nothing, so both files must outlive the comparison. A
  // field added here splits recordings whose files differ in it.
  return std::tie(file.versionMajor, file.versionMinor, file.headerKind, file.width, file.height,
                  file.frameRateNumerator, file.frameRateDenominator, file.headerWord, file.audioChannelCount);
}

// Both 0 and -1 stand for a build that is not known.
bool isKnownBuild(int32_t build) { return build != 0 && build != -1; }

void adoptK7ZHeader(const ClipFileInfo& file, ClipInfo& info, MetadataStore& store) {
  info.rawHeader = file.rawHeader;
  // With the major number in the high byte, versions compare as plain integers: 6 and 1 give
  // 0x0601, which is 1537.
  info.headerVersion = static_cast<uint16_t>(file.versionMajor << 8 | file.versionMinor);
  info.cameraModelId = file.headerKind;
  info.firmwareBuild = file.firmwareBuild;
  info.headerRegionSize = file.headerRegionSize;
  info.frameHeaderReadSize = file.frameHeaderReadSize;
  info.recordMode = file.recordMode;
  info.look.exposureMode = file.exposureMode;
  info.pixelMapPresent = file.pixelMapPresent;
  info.pixelMap = file.pixelMap;

  ClipRecordingInfo& recording = info.recording;
  recording.headerWord = file.headerWord;
  recording.fileName = file.fileName;
  recording.extraTrackCount = file.trackCount;
  recording.trackValueA = file.trackTypes;
  recording.trackValueB = file.trackCodes;
  recording.trackItemCount = file.trackItemCounts;

  setSizeAndRateKeys(file, recording.frameRate, store);
  store.setString("original_filename", file.fileName);
  store.setInt("record_mode", file.recordMode);
  if (isKnownBuild(info.firmwareBuild)) {
    // Clears the top bit, so 0x80000123 becomes 0x123. The test for a known build has to come
    // first, because clearing that bit in -1 would leave a number that looks like a build.
    if (info.headerVersion >= kVersion6) info.firmwareBuild &= INT32_MAX;
    store.setInt("camera_firmware_revision", static_cast<uint32_t>(info.firmwareBuild));
  }
}

void setExposureAndFirmwareKeys(const ClipInfo& info, MetadataStore& store) {
  store.setInt("hdr_mode", static_cast<uint32_t>(info.look.exposureMode));
  // No key is written for zero stops, nor in mode 3 whatever the stops are.
  if (info.look.exposureStops != 0 && info.look.exposureMode != 3)
    store.setFloat("hdr_stops_over", info.look.exposureStops);
  if (!store.has("saturation")) store.setFloat("saturation", 1);
  // A version that the store already has wins over the one looked up. A build without a text
  // leaves the key unset.
  if (info.headerVersion < kVersion6 && !store.has("camera_firmware_version"))
    if (const char* text = firmwareVersionText(info.firmwareBuild)) store.setString("camera_firmware_version", text);
}

}  // namespace

uint64_t audioSamplesAtFrame(const ClipInfo& info, uint64_t n) {
  // At these rates a run of frames has a whole number of samples, which floating point might just miss.
  struct ExactRate {
    // So many frames last exactly so many samples. At 30000/1001 a frame has 1601.6 samples, so
    // only every fifth frame starts on a whole one, after 8008.
    uint32_t numerator, denominator, frames, samples;
  };
  constexpr ExactRate kExactRates[] = {
      {24000, 1000, 1, 2000}, {24000, 1001, 1, 2002}, {25000, 1000, 1, 1920}, {30000, 1001, 5, 8008},
      {48000, 1001, 1, 1001}, {50000, 1000, 1, 960},  {60000, 1001, 5, 4004},
  };
  const uint32_t numerator = info.recording.frameRateNumerator;
  const uint32_t denominator = info.recording.frameRateDenominator;
  // At 30000/1001, frame 10 gives 10 / 5 * 8008 = 16016. Frame 7 is no multiple of 5 and goes on
  // to the calculation below.
  for (const ExactRate& rate : kExactRates)
    if (numerator == rate.numerator && denominator == rate.denominator && n % rate.frames == 0)
      return n / rate.frames * rate.samples;
  const double samplesPerFrame = kAudioSampleRate / (static_cast<double>(numerator) / denominator);
  // Rounds up to the first whole sample at or after the frame's start: frame 7 at 30000/1001 falls
  // on 11211.2 and gives 11212.
  return truncateTo<uint64_t>(std::ceil(samplesPerFrame * static_cast<double>(n)));
}

OpenResult ClipFileSet::open(const std::string& path, ClipInfo& info, MetadataStore& store,
                             const MovieOpener& movieOpener) {
  // The totals are added up from 0 and segments are appended, so nothing of an earlier clip may
  // remain.
  reset();
  if (path.empty()) return OPEN_FAILED;

  OpenResult result = openK7ZSegments(path, info, store);
  // Only a bad file is tried as a movie. A segment that could not be read keeps its own error. The
  // K7Z attempt may have added segments before it failed, hence the second reset.
  if (result == OPEN_BAD_FILE && movieOpener) {
    reset();
    result = openMovieFile(path, info, store, movieOpener);
  }
  // After a failure the set is empty, and its queries answer as if no clip had been opened.
  if (result != OPEN_OK) {
    reset();
    return result;
  }
  // Kept because later movie frame reads start with a fresh ClipInfo that lacks this number.
  frameHeaderReadSize_ = info.frameHeaderReadSize;
  deriveShutterMetadata(info, store);
  return OPEN_OK;
}

// Assigning an empty set drops the segments, the buffers and the movie pointer together, so a
// member added later is reset as well.
void ClipFileSet::reset() { *this = ClipFileSet(); }

OpenResult ClipFileSet::openK7ZSegments(const std::string& path, ClipInfo& info, MetadataStore& store) {
  auto file = std::make_unique<K7ZFile>();
  ClipFileInfo fileInfo;
  if (const OpenResult result = file->open(path, fileInfo); result != OPEN_OK) return result;
  // The neighbours are looked for from this path and not from the argument. It must be copied
  // before fileInfo is moved from.
  path_ = fileInfo.path;
  segments_.push_back({std::move(file), std::move(fileInfo)});
  if (!openNeighbours(SegmentName(path_))) return OPEN_READ_FAILED;
  // The order matters: adoptSegments allocates the buffer into which describeK7ZClip loads the
  // first frame.
  return adoptSegments(info) && describeK7ZClip(info, store) ? OPEN_OK : OPEN_BAD_FILE;
}

bool ClipFileSet::openNeighbours(const SegmentName& name) {
  // A name without a usable number is no error. The file is then a clip by itself.
  if (!name.isValid()) return true;

  bool failed = false;
  // Cameras count from 1, so a segment 0 is looked for only from the file that claims to be the first.
  const int32_t lowest = name.firstNumber() == 1 ? 0 : 1;
  // Searches outwards from the opened file: from number 3 it tries 2 and 1, then 4, 5 and so on
  // until one is missing. Inserting at the front keeps the segments in rising order.
  for (int32_t n = name.firstNumber() - 1; n >= lowest; --n) {
    // An empty map is passed because an earlier segment may turn out to be the first, and then its
    // own map is the one needed.
    std::optional<ClipSegment> segment = openNeighbour(name.format(n), {}, failed);
    if (!segment) break;
    segments_.insert(segments_.begin(), std::move(*segment));
  }
  // Only the first segment's pixel map is used, so the later ones are spared reading theirs.
  for (int32_t n = name.firstNumber() + 1; !failed; ++n) {
    std::optional<ClipSegment> segment = openNeighbour(name.format(n), segments_.front().info.pixelMap, failed);
    if (!segment) break;
    segments_.push_back(std::move(*segment));
  }
  return !failed;
}

// Nothing where the search ends: at a number without a file, or with a file of another recording. A file that is
// there but cannot be read sets `failed`, because the clip would lose what lies beyond it.
std::optional<ClipFileSet::ClipSegment> ClipFileSet::openNeighbour(const std::optional<std::string>& path,
                                                                   const PixelMap& knownMap, bool& failed) const {
  // A number for which there is no name ends the search like a missing file.
  if (!path) return std::nullopt;
  auto file = std::make_unique<K7ZFile>();
  ClipFileInfo fileInfo;
  // Has to be set before the open, which keeps a map that already has entries.
  fileInfo.pixelMap = knownMap;
  const OpenResult result = file->open(*path, fileInfo);
  // Just this result is an error. Other failures, like a file whose traits differ, only end the
  // search.
  failed = result == OPEN_READ_FAILED;
  if (result != OPEN_OK || recordingTraits(fileInfo) != recordingTraits(segments_.front().info)) return std::nullopt;
  return ClipSegment{std::move(file), std::move(fileInfo)};
}

// Adds to what is there, so it must run once for each segment after a reset. Counts are summed,
// while the largest sizes are maxima, as they serve to size buffers.
void ClipFileSet::addSegmentTotals(const ClipFileInfo& file) {
  totals_.videoFrames += file.videoFrameCount;
  totals_.audioBlocks += file.audioBlockCount;
  totals_.audioSamples += file.audioSampleCount;
  for (size_t track = 0; track < kMaxExtraTracks; ++track) totals_.trackItems[track] += file.trackItemCounts[track];
  totals_.largestVideoFrame = std::max(totals_.largestVideoFrame, file.largestVideoFrame);
  totals_.largestAudioBlock = std::max(totals_.largestAudioBlock, file.largestAudioBlock);
  totals_.largestTrackItem = std::max(totals_.largestTrackItem, file.largestTrackItem);
}

// What K7Z clips and movies have in common: the totals, the values that every file states, and the buffers.
bool ClipFileSet::adoptSegments(ClipInfo& info) {
  // The totals must be complete before the buffers are allocated below, because readBufferSize is
  // worked out from them.
  for (const ClipSegment& segment : segments_) addSegmentTotals(segment.info);

  const ClipFileInfo& file = segments_.front().info;
  if (!isSupportedFrameSize(file.width, file.height)) return false;
  ClipRecordingInfo& recording = info.recording;
  recording.width = file.width;
  recording.height = file.height;
  recording.frameRateNumerator = file.frameRateNumerator;
  recording.frameRateDenominator = static_cast<uint16_t>(file.frameRateDenominator);
  recording.frameRate = static_cast<float>(file.frameRateNumerator) / static_cast<float>(file.frameRateDenominator);
  recording.frameCount = static_cast<uint32_t>(totals_.videoFrames);
  recording.audioBlockCount = static_cast<uint32_t>(totals_.audioBlocks);
  recording.clipUuid = file.clipId;
  info.audioChannelCount = static_cast<uint8_t>(file.audioChannelCount);
  info.audioFlagA = file.audioFlagHigh;
  info.audioFlagB = file.audioFlagLow;

  // Two buffers are needed at once: one holds the frame as read, the other receives the codestream
  // built from it.
  readBuffer_ = ByteBuffer(readBufferSize());
  scratchBuffer_ = ByteBuffer(readBufferSize());
  // The size asked for is at least the 1 MiB of headroom, so a length of 0 means that a buffer was
  // not obtained.
  return readBuffer_.length() != 0 && scratchBuffer_.length() != 0;
}

bool ClipFileSet::describeK7ZClip(ClipInfo& info, MetadataStore& store) {
  // Comes before the first frame, because the exposure mode set here decides which stream that
  // frame is taken from.
  adoptK7ZHeader(segments_.front().info, info, store);
  if (!decodeFirstFrame(info, store)) return false;

  setReelIdKeys(info, store);
  resolveCameraModel(info, store);
  store.setInt("dropped_frame_count", static_cast<uint32_t>(countDroppedFrames()));
  setExposureAndFirmwareKeys(info, store);
  // Waits for the first frame, since the file's header supplies neither timecode text. The rate is
  // rounded to the nearest whole number, 23.976 to 24.
  startTimecodes(info.recording.edgeTimecodeText, info.recording.absoluteTimecodeText,
                 truncateTo<uint64_t>(info.recording.frameRate + 0.5f), info.cameraModelId == kHeaderKindZ1);
  setStartTimecodeKeys(store);

  // Precedes the audio header, so that a clip left without blocks is treated as one without sound.
  trimSurplusAudio(info);
  return readAudioHeader(info, store) && describeTracks(info, store);
}

// The clip's metadata are its first frame's; in a clip of two exposures, those of the second stream.
bool ClipFileSet::decodeFirstFrame(ClipInfo& info, MetadataStore& store) {
  const MediaFile& file = *segments_.front().mediaFile;
  const std::optional<FileRange> frameA = file.videoFrameLocation(1);
  if (!frameA) return false;

  const bool twoStreams = info.look.exposureMode >= 2;
  if (twoStreams) {
    const std::optional<FileRange> frameB = file.videoFrameLocationB(1);
    // A second stream that points at the first stream's atom is no second exposure, and the open
    // fails.
    if (!frameB || frameB->offset == frameA->offset) return false;
  }

  // loadFrame answers nothing for a dropped frame, so a clip whose first frame was dropped does
  // not open.
  std::optional<VideoFrame> frame = loadFrame(twoStreams ? VideoStream::B : VideoStream::A, 1);
  if (!frame) return false;
  info.firstFrameTimestamp = frame->frameNumber;
  return FrameVisitor(&info, &store).decodeFramePayload(*frame, PayloadMode::Metadata) == PayloadResult::Ok;
}

// Looks at the first stream alone. A frame without a location is judged as one of size 0.
uint64_t ClipFileSet::countDroppedFrames() const {
  uint64_t dropped = 0;
  for (const ClipSegment& segment : segments_)
    for (uint64_t n = 1; n <= segment.info.videoFrameCount; ++n)
      dropped += !holdsPicture(segment.mediaFile->videoFrameLocation(n).value_or(FileRange{}).size);
  return dropped;
}

void ClipFileSet::startTimecodes(const std::string& edge, const std::string& absolute, uint64_t rate, bool strict) {
  // A text that is refused leaves a timecode that starts at one hour.
  edgeTimecode_.parse(edge, rate, strict);
  absoluteTimecode_.parse(absolute, rate, strict);
}

void ClipFileSet::setStartTimecodeKeys(MetadataStore& store) const {
  // Index 0 is the clip's first frame, the one that absoluteTimecode(1) describes. If the recorded
  // text was refused, the key shows the fallback start.
  store.setString("start_absolute_timecode", absoluteTimecode_.format(0));
  store.setString("start_edge_timecode", edgeTimecode_.format(0));
}

// Sound is recorded in whole blocks, so it usually runs on past the last frame.
void ClipFileSet::trimSurplusAudio(ClipInfo& info) {
  // At 24000/1001, 100 frames need 200200 samples. A clip with 204800 has 4600 too many, and that
  // is the number to cut.
  const uint64_t needed = audioSamplesAtFrame(info, totals_.videoFrames);
  // Sound that is shorter than the picture is left as it is.
  if (totals_.audioSamples <= needed) return;
  ClipSegment& last = segments_.back();
  const std::optional<uint64_t> blocksLeft = last.mediaFile->trimAudioEnd(totals_.audioSamples - needed);
  // Without an answer from the file nothing has been changed here, and the surplus stays in the
  // counts.
  if (!blocksLeft) return;

  totals_.audioSamples = needed;
  // Uses the segment's old block count, so it must come before the next line. If 29 of 30 blocks
  // are left, the total falls by one.
  totals_.audioBlocks -= last.info.audioBlockCount - *blocksLeft;
  last.info.audioBlockCount = *blocksLeft;
  // adoptSegments had already stored the count from before the trimming.
  info.recording.audioBlockCount = static_cast<uint32_t>(totals_.audioBlocks);
}

bool ClipFileSet::readAudioHeader(ClipInfo& info, MetadataStore& store) {
  if (totals_.audioBlocks == 0) return true;
  // Room for a header without its atom head. Only the bytes that were really read are passed on to
  // the parser.
  std::array<uint8_t, audioBlockHeaderSize(kVersion5) - kAtomHeadSize> payload;
  const size_t size = readRawAudioBlock(1, payload);
  const std::optional<AudioHeaderAtom> header = AudioHeaderAtom::fromBuffer(
      std::span(payload).first(size), info.headerVersion, info.firmwareBuild, info.audioChannelCount);
  if (header) AudioFormatVisitor{info, store}.visitAudioHeader(*header);
  // A clip that has audio blocks but no readable header for the first of them fails to open.
  return header.has_value();
}

bool ClipFileSet::describeTracks(ClipInfo& info, MetadataStore& store) const {
  for (const ClipSegment& segment : segments_)
    for (size_t track = 0; track < kMaxExtraTracks; ++track) {
      const uint32_t stated = segment.info.trackItemSizes[track];
      uint32_t& itemSize = info.recording.trackItemSize[track];
      // The first segment to state a size sets it for the track, and later ones must agree. 0
      // states nothing, so 0, 24, 24 gives 24, while 24 followed by 32 fails the open.
      if (itemSize == 0) itemSize = stated;
      if (stated != 0 && stated != itemSize) return false;
    }

  // No item is larger than its head, so none holds data. This is also true of a clip without track
  // items.
  const bool onlyEmptyItems = totals_.largestTrackItem <= kFixedHeadSize;
  if (onlyEmptyItems) {
    info.recording.extraTrackCount = 0;
    if (const int32_t level = getFeatureFlag(FLAG_HOST_LEVEL)) store.setInt("state", static_cast<uint32_t>(level));
  }
  return true;
}

void ClipFileSet::deriveShutterMetadata(ClipInfo& info, MetadataStore& store) {
  float rate = std::round(info.recording.recordFrameRate);
  if (info.cameraModelId == kHeaderKindZ1) {
    // The clip's own rate is used if the store already has a recording rate; otherwise the rate is
    // derived with the help of the second frame.
    rate = info.recording.frameRate;
    if (!store.has("record_framerate")) {
      ClipInfo secondFrame;
      // The result is not checked. In a clip of one frame the read fails and secondFrame goes on
      // with its default values.
      readFrameInfo(2, secondFrame);
      rate = deriveRecordFrameRate(info, secondFrame, store);
    }
  }
  setShutterKeys(info, rate, store);
}

}  // namespace k7z
