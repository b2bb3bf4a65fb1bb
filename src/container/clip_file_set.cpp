// Reading an open clip: clip-wide numbers are mapped onto the segments.
#include "container/clip_file_set.h"

#include <algorithm>

#include "container/format/k7z_format.h"
#include "container/frame/frame_visitor.h"
#include "metadata/metadata_store.h"

namespace k7z {
namespace {

// n counts from 1 within this file, not over the clip. The public functions that count frames from
// 0 add one before they come here.
std::optional<FileRange> videoLocation(const MediaFile& file, VideoStream stream, uint64_t n) {
  return stream == VideoStream::A ? file.videoFrameLocation(n) : file.videoFrameLocationB(n);
}

// 0 for a frame that is absent or was dropped.
size_t framePayloadSize(const MediaFile& file, VideoStream stream, uint64_t n) {
  // A missing location becomes an empty range, whose size of 0 fails the test below.
  const uint64_t size = videoLocation(file, stream, n).value_or(FileRange{}).size;
  // An atom that is nothing but its head counts as absent, so the subtraction cannot wrap. Sizes
  // from the flag upwards mark dropped frames and are not lengths to be read.
  return size > kAtomHeadSize && size < kDroppedFrameFlag ? size - kAtomHeadSize : 0;
}

}  // namespace

// Takes each segment's count off n until n falls inside one. With segments of 100 and 50 frames, n
// = 120 exceeds 100 and becomes 20, which is frame 20 of the second segment.
template <typename CountOf>
ClipFileSet::Located ClipFileSet::locate(uint64_t n, CountOf countOf) const {
  // Without this test 0 would pass the comparison below and be taken for an item of the first
  // segment.
  if (n == 0) return {};
  for (const ClipSegment& segment : segments_) {
    if (n <= countOf(segment.info)) return {segment.mediaFile.get(), n};
    n -= countOf(segment.info);
  }
  // Past the end, such as n = 151 in that clip. Callers recognise it by the null file.
  return {};
}

// A movie is also held as a segment with a frame count, so without this test its frames would be
// found here and read as K7Z atoms. Through this, loadFrame, readFrameInfo and readRawFrame answer
// nothing for a movie.
ClipFileSet::Located ClipFileSet::locateK7ZFrame(uint64_t n) const {
  return movie_ ? Located() : locate(n, [](const ClipFileInfo& file) { return file.videoFrameCount; });
}

ClipFileSet::Located ClipFileSet::locateAudioBlock(uint64_t n) const {
  return locate(n, [](const ClipFileInfo& file) { return file.audioBlockCount; });
}

ClipFileSet::Located ClipFileSet::locateTrackItem(size_t track, uint64_t n) const {
  // This also guards the array index in the lambda. A bad track has a count of 0, so every n from
  // 1 up returns here, and locate turns away n = 0 before it calls the lambda.
  if (n > trackItemCount(track)) return {};
  return locate(n, [track](const ClipFileInfo& file) { return file.trackItemCounts[track]; });
}

void ClipFileSet::releaseHandles() {
  for (ClipSegment& segment : segments_) segment.mediaFile->releaseHandle();
}

std::optional<ClipFileSet::SegmentSummary> ClipFileSet::segmentName(size_t segment) const {
  if (segment >= segments_.size()) return std::nullopt;
  const ClipSegment& found = segments_[segment];
  return SegmentSummary{found.info.path, found.info.videoFrameCount, found.info.audioBlockCount};
}

std::optional<FileRange> ClipFileSet::frameLocation(size_t segment, VideoStream stream, uint64_t frame) const {
  // The caller counts from 0 and the file from 1.
  return segment < segments_.size() ? videoLocation(*segments_[segment].mediaFile, stream, frame + 1) : std::nullopt;
}

std::optional<FileRange> ClipFileSet::audioBlockLocation(size_t segment, uint64_t block) const {
  return segment < segments_.size() ? segments_[segment].mediaFile->audioBlockLocation(block + 1) : std::nullopt;
}

// The first segment decides how many tracks the clip has. The totals are summed for every slot, so
// a track beyond that count must be refused here.
uint64_t ClipFileSet::trackItemCount(size_t track) const {
  return !segments_.empty() && track < segments_.front().info.trackCount ? totals_.trackItems[track] : 0;
}

// The headroom is a quarter of the frame but at least 1 MiB, and the two meet at a frame of 4 MiB.
// Before rounding, 2 MiB gives 3 MiB and 8 MiB gives 10 MiB.
uint64_t codecInputCapacityFor(uint64_t frameSize) {
  constexpr uint64_t kLeastHeadroom = 1 << 20;
  return roundUp(frameSize + std::max(frameSize / 4, kLeastHeadroom), kPageSize);
}

// The test for no segments is needed because a largest frame of 0 would still be given the least
// headroom.
size_t ClipFileSet::videoBufferSize() const {
  return segments_.empty() ? 0 : codecInputCapacityFor(totals_.largestVideoFrame);
}

// adoptSegments gives both buffers this size. loadFrame relies on it when it takes a whole
// payload's span from the read buffer.
size_t ClipFileSet::readBufferSize() const {
  return roundUp(std::max({videoBufferSize(), maxAudioBlockSize(), maxTrackItemSize()}), kPageSize);
}

std::optional<std::string> ClipFileSet::edgeTimecode(uint64_t n) const {
  // Timecodes count frames from 0. hasFrame has refused n = 0, so n - 1 cannot wrap.
  return hasFrame(n) ? std::optional(edgeTimecode_.format(n - 1)) : std::nullopt;
}

std::optional<std::string> ClipFileSet::absoluteTimecode(uint64_t n) const {
  return hasFrame(n) ? std::optional(absoluteTimecode_.format(n - 1)) : std::nullopt;
}

std::optional<TimecodeParts> ClipFileSet::absoluteTimecodeParts(uint64_t n) const {
  return hasFrame(n) ? std::optional(absoluteTimecode_.partsAt(n - 1)) : std::nullopt;
}

bool ClipFileSet::setTimecodeRate(uint32_t numerator, uint32_t denominator) {
  // Rates below one frame a second are refused along with a zero denominator.
  if (segments_.empty() || denominator == 0 || numerator < denominator) return false;
  // Rounds to the nearest whole rate: 24000/1001 is about 23.98, and adding 0.5 before truncating
  // gives 24.
  const auto rate = truncateTo<uint64_t>(static_cast<float>(numerator) / static_cast<float>(denominator) + 0.5f);
  // The new rate is tried on copies, so that a refusal by either timecode leaves both as they
  // were.
  Timecode absolute = absoluteTimecode_;
  Timecode edge = edgeTimecode_;
  if (!absolute.setFrameRate(rate) || !edge.setFrameRate(rate)) return false;
  absoluteTimecode_ = absolute;
  edgeTimecode_ = edge;
  return true;
}

bool ClipFileSet::timecodeCountsEveryFrame() const { return absoluteTimecode_.mode() == TIMECODE_MODE_HIGH_RATE; }

// Reads only as much as parsing needs, as a rule one page. The frame fetches its picture when it is asked for it.
std::optional<VideoFrame> ClipFileSet::loadFrame(VideoStream stream, uint64_t n) {
  const Located at = locateK7ZFrame(n);
  const size_t payloadSize = at.file ? framePayloadSize(*at.file, stream, at.n) : 0;
  if (payloadSize == 0) return std::nullopt;
  // Offsets count from the start of the payload, and a short read is a failure. The lambda keeps a
  // plain pointer to the file and lives on in the frame's fetch, so the frame must not be used
  // after its segment is gone.
  const auto read = [at, stream](size_t start, MutableByteSpan out) {
    return at.file->readVideoFrameRange(stream, at.n, start, out) == out.size();
  };

  // The next loadFrame writes to the same buffer, so a frame must be finished with before another
  // is loaded.
  const MutableByteSpan payload = readBuffer_.writableBytes().first(payloadSize);
  // The payload starts behind the atom head, so leaving out the head's size makes this read end
  // one page into the atom.
  MutableByteSpan head = payload.first(std::min(payloadSize, kPageSize - kAtomHeadSize));
  if (!read(0, head)) return std::nullopt;
  // Only the missing part is read, directly behind what is there. The limit to the payload size
  // keeps a wrong size in the frame from reaching past the span.
  if (const size_t needed = std::min(payloadSize, VideoFrame::headSize(head)); needed > head.size()) {
    if (!read(head.size(), payload.subspan(head.size(), needed - head.size()))) return std::nullopt;
    head = payload.first(needed);
  }

  std::optional<VideoFrame> frame = VideoFrame::fromBuffer(head);
  if (!frame) return std::nullopt;
  // The loaded data are the tail of the head. If the head has 4000 bytes and the last 1000 are
  // data, the data start at 3000, and a payload of 500000 bytes holds 497000 bytes of them.
  const size_t dataStart = head.size() - frame->data.loaded.size();
  frame->data.size = payloadSize - dataStart;
  frame->data.fetch = [read, dataStart](size_t offset, MutableByteSpan out) { return read(dataStart + offset, out); };
  return frame;
}

size_t ClipFileSet::readCodestream(VideoStream stream, uint64_t n, std::span<uint8_t> out, uint32_t outputLevel,
                                   ClipInfo& frameInfo, MetadataStore* store) {
  if (!hasFrame(n)) return 0;
  // Stands in when the caller wants no metadata, so the readers below always have a store to write
  // to.
  MetadataStore unwanted;
  MetadataStore& frameStore = store ? *store : unwanted;
  size_t length = 0;
  if (movie_) {
    // frameInfo is fresh, so the read size found when the clip was opened has to be handed over.
    frameInfo.frameHeaderReadSize = frameHeaderReadSize_;
    length = movie_->readFramePrefixed(n, out, frameInfo, frameStore);
  } else if (std::optional<VideoFrame> frame = loadFrame(stream, n)) {
    frame->codestreamBuffer = out;
    if (FrameVisitor(&frameInfo, &frameStore, nullptr, outputLevel).visitVideoFrame(*frame))
      length = frame->codestreamLength;
  }
  // This runs after a failed read too, so a partly filled store is also cut down to the frame's
  // keys.
  if (store) store->pruneToFrameKeys();
  return length;
}

std::span<const uint8_t> ClipFileSet::readCodestreamToScratch(VideoStream stream, uint64_t n, ClipInfo& frameInfo,
                                                              MetadataStore* store) {
  // This must not be the read buffer, because loadFrame puts the frame there while its codestream
  // is being written here.
  const MutableByteSpan scratch = scratchBuffer_.writableBytes();
  return scratch.first(readCodestream(stream, n, scratch, 0, frameInfo, store));
}

bool ClipFileSet::decodeFrameItems(uint64_t n, VideoStream stream, const FrameVisitor& visitor) {
  std::optional<VideoFrame> frame = loadFrame(stream, n);
  return frame && visitor.decodeFramePayload(*frame, PayloadMode::Metadata) == PayloadResult::Ok;
}

bool ClipFileSet::readFrameMetadata(uint64_t n, MetadataStore& store, MetadataStore* externalSettings) {
  if (!hasFrame(n)) return false;
  // Discarded afterwards, as only the store is wanted.
  ClipInfo frameInfo;
  const bool success = movie_
                           ? movie_->readFrameMetadata(n, static_cast<uint64_t>(frameHeaderReadSize_), frameInfo, store)
                           : decodeFrameItems(n, VideoStream::A, FrameVisitor(&frameInfo, &store, externalSettings));
  // A K7Z frame carries its own timecodes.
  if (success && movie_) {
    store.setString("frame_absolute_timecode", absoluteTimecode_.format(n - 1));
    store.setString("frame_edge_timecode", edgeTimecode_.format(n - 1));
  }
  store.pruneToFrameKeys();
  return success;
}

bool ClipFileSet::readFrameInfo(uint64_t n, ClipInfo& frameInfo, VideoStream stream) {
  return decodeFrameItems(n, stream, FrameVisitor(&frameInfo, nullptr));
}

size_t ClipFileSet::readRawFrame(VideoStream stream, uint64_t n, std::span<uint8_t> out) {
  const Located at = locateK7ZFrame(n);
  // The answer is the payload's size and not the bytes copied, so a caller can tell from a larger
  // number that its buffer was too small.
  if (!at.file || at.file->readVideoFrameRange(stream, at.n, 0, out) == 0) return 0;
  return framePayloadSize(*at.file, stream, at.n);
}

AudioFormat ClipFileSet::audioFormat() const {
  return segments_.empty() ? AUDIO_FORMAT_INT24 : segments_.front().mediaFile->audioFormat();
}

float ClipFileSet::audioChannelValue(uint32_t channel) const {
  return segments_.empty() ? 0 : segments_.front().mediaFile->audioChannelValue(channel);
}

size_t ClipFileSet::readAudioBlock(uint64_t n, std::span<uint8_t> out) {
  const Located at = locateAudioBlock(n);
  return at.file ? at.file->readAudioSamples(at.n, out) : 0;
}

size_t ClipFileSet::readRawAudioBlock(uint64_t n, std::span<uint8_t> out) {
  const Located at = locateAudioBlock(n);
  return at.file ? at.file->readAudioBlock(at.n, out) : 0;
}

uint64_t ClipFileSet::readAudioSamples(uint64_t position, uint64_t count, std::span<uint8_t> out, uint32_t channels) {
  if (channels == 0 || position >= totals_.audioSamples) return 0;
  const size_t sampleSize = channels * kAudioWordSize;
  // position lies below the total, so this cannot wrap. The total is also what keeps reads out of
  // trimmed audio, since trimSurplusAudio leaves the last segment's own sample count alone.
  count = std::min(count, totals_.audioSamples - position);
  // Dividing the buffer size avoids a product that might overflow. The check follows the limit
  // above, so the buffer need only hold what the clip still has.
  if (count > out.size() / sampleSize) return 0;

  uint64_t toSkip = position;
  uint64_t done = 0;
  for (const ClipSegment& segment : segments_) {
    // Whole segments before the position are passed over without looking at their blocks.
    if (done == 0 && toSkip >= segment.info.audioSampleCount) {
      toSkip -= segment.info.audioSampleCount;
      continue;
    }
    for (uint64_t block = 1; block <= segment.info.audioBlockCount && done < count; ++block) {
      const std::optional<FileRange> location = segment.mediaFile->audioBlockLocation(block);
      if (!location) return 0;
      // With blocks of 1000 samples and position 1500, block 1 is skipped whole and leaves 500 to
      // skip. Block 2 then skips 500 and supplies up to 500. Once copying has begun, toSkip is 0
      // and blocks are read from their start.
      const uint64_t skipped = std::min(toSkip, location->size / sampleSize);
      const uint64_t wanted = std::min(location->size / sampleSize - skipped, count - done);
      toSkip -= skipped;
      const MutableByteSpan part = out.subspan(done * sampleSize, wanted * sampleSize);
      // One short read makes the whole call answer 0, even if earlier parts are already in the
      // buffer.
      if (wanted != 0 && segment.mediaFile->readAudioRange(block, skipped * sampleSize, part) != part.size()) return 0;
      done += wanted;
    }
  }
  return done;
}

size_t ClipFileSet::trackItemSize(size_t track, uint64_t n) const {
  const Located at = locateTrackItem(track, n);
  return at.file ? at.file->trackItemSize(track, at.n) : 0;
}

size_t ClipFileSet::readTrackItem(size_t track, uint64_t n, std::span<uint8_t> out) {
  const Located at = locateTrackItem(track, n);
  return at.file ? at.file->readTrackItem(track, at.n, out) : 0;
}

std::vector<uint8_t> ClipFileSet::readPixelMapAtom() {
  return segments_.empty() ? std::vector<uint8_t>() : segments_.front().mediaFile->readPixelMapAtom();
}

}  // namespace k7z
