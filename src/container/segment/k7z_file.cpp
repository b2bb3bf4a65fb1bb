/*
 * Opens a segment file and serves its frames, sound blocks and track items by number, counted from
 * 1. open() takes what HeaderReader finds, fills the caller's info and then measures the sound,
 * whose layout stays in audio_ for the later audio calls. Reads turn a number into an index entry,
 * take the wanted part of its atom as a range and pass that to readPart(), which clips it to the
 * caller's buffer. trimAudioEnd() changes the index and audio_ together, since sampleBytes() tells
 * the last block by the index's count.
 */
#include "container/segment/k7z_file.h"

#include <algorithm>
#include <cmath>

#include "container/format/k7z_format.h"
#include "container/segment/header_reader.h"
#include "metadata/camera_tables.h"

namespace k7z {
namespace {

void describeHeader(const SegmentContents& contents, ClipFileInfo& info) {
  const ClipHeaderAtom& header = contents.header;
  info.versionMajor = header.versionMajor;
  info.versionMinor = header.versionMinor;
  info.headerKind = header.headerKind;
  // Both parts are padded: a header atom of 5000 bytes with exponent 12 takes 8192, and the map's
  // padded atom is added to that.
  info.headerRegionSize = roundUp(header.atomSize, uint64_t{1} << header.alignmentExponent) + contents.pixelMapAtomSize;
  info.frameHeaderReadSize = header.frameHeaderReadSize != 0 ? header.frameHeaderReadSize : -1;
  info.width = header.width;
  info.height = header.height;
  info.frameRateNumerator = header.frameRateNumerator;
  info.frameRateDenominator = header.frameRateDenominator;
  info.headerWord = header.headerWord;
  info.audioChannelCount = header.audioChannelCount;
  info.fileName = header.fileName;
  info.clipId = header.clipId;
  info.trackCount = header.trackCount;
  info.trackTypes = header.trackTypes;
  info.trackCodes = header.trackCodes;
  info.exposureMode = contents.exposureMode;
  info.audioFlagHigh = header.audioFlagHigh;
  info.audioFlagLow = header.audioFlagLow;
  info.recordMode = header.recordMode;
  info.firmwareBuild = header.firmwareBuild;
  info.pixelMapPresent = header.pixelMapPresent;
}

void describeIndexes(const SegmentIndexes& indexes, ClipFileInfo& info) {
  info.videoFrameCount = indexes.videoA.count();
  info.audioBlockCount = indexes.audio.count();
  info.largestVideoFrame = std::max(indexes.videoA.largestSize(), indexes.videoB.largestSize());
  info.largestAudioBlock = indexes.audio.largestSize();
  info.largestTrackItem = 0;
  for (size_t track = 0; track < kMaxExtraTracks; ++track) {
    const IndexStore& index = indexes.tracks[track];
    info.trackItemSizes[track] = index.itemSize();
    info.trackItemCounts[track] = static_cast<uint32_t>(index.count());
    info.largestTrackItem = std::max<uint64_t>(info.largestTrackItem, index.largestSize());
  }
}

// Numbers count from 1 and entries from 0. The number 0 becomes an entry that no index has.
constexpr uint64_t entryOf(uint64_t n) { return n - 1; }

// Gives the whole atom, head included. An absent entry still has a location, with size 0, and a
// dropped one keeps bit 31 in its size.
std::optional<FileRange> storedLocation(const IndexStore& index, uint64_t n) {
  if (entryOf(n) >= index.count()) return std::nullopt;
  return FileRange{index.offset(entryOf(n)), index.size(entryOf(n))};
}

}  // namespace

OpenResult K7ZFile::open(const std::string& path, ClipFileInfo& info, MetadataStore&) { return open(path, info); }

OpenResult K7ZFile::open(const std::string& path, ClipFileInfo& info) {
  if (path.empty()) return OPEN_NO_NAME;
  // An empty path leaves the current file open. From here on that file is gone, even if the new
  // one cannot be opened.
  close();
  if (!file_.openForReading(path)) return file_.existsButFailed() ? OPEN_READ_FAILED : OPEN_CANNOT_OPEN;

  // A caller that already holds a map keeps it, and the file's own is not decoded.
  const bool skipPixelMap = info.pixelMap.count() != 0;
  std::optional<SegmentContents> contents = HeaderReader(file_, skipPixelMap).read();
  if (!contents || readPart(FileRange{0, contents->header.atomSize}, 0, info.rawHeader) == 0) {
    const bool readFailed = file_.readFailed();
    close();
    return readFailed ? OPEN_READ_FAILED : OPEN_BAD_FILE;
  }
  info.path = file_.path();
  indexes_ = std::move(contents->indexes);
  hasStreamB_ = contents->header.hasStreamB();
  trackCount_ = contents->header.trackCount;
  pixelMapAtomSize_ = contents->pixelMapAtomSize;

  describeHeader(*contents, info);
  describeIndexes(indexes_, info);
  if (!skipPixelMap) info.pixelMap = std::move(contents->pixelMap);
  measureAudio(contents->header.version(), info.audioChannelCount);
  // Whatever read failed, the segment is not known whole: a trailer that could not be read is no reason to scan, nor
  // is a block header a reason to count no sound.
  if (file_.readFailed()) {
    close();
    return OPEN_READ_FAILED;
  }
  // Needs the sample count from measureAudio() and the version, frame rate and frame count already
  // in info. The sample count is copied to info afterwards, because a correction halves it.
  correctChannelCount(info);
  info.audioSampleCount = audio_.sampleCount;
  return OPEN_OK;
}

void K7ZFile::close() {
  file_.close();
  indexes_ = {};
  audio_ = {};
  trackCount_ = 0;
  pixelMapAtomSize_ = 0;
}

// With a range of 100 bytes, a start of 90 and room for 32, 10 bytes are read. A failed read
// answers 0, just as a start at or past the end of the range does.
size_t K7ZFile::readPart(std::optional<FileRange> range, uint64_t start, std::span<uint8_t> out) {
  if (!range || start >= range->size || out.empty()) return 0;
  const size_t count = std::min<uint64_t>(out.size(), range->size - start);
  return file_.readAt(out.first(count), range->offset + start) ? count : 0;
}

size_t K7ZFile::readVideoFrameRange(VideoStream stream, uint64_t n, size_t start, std::span<uint8_t> out) {
  if (stream == VideoStream::B && !hasStreamB_) return 0;
  const IndexStore& index = stream == VideoStream::A ? indexes_.videoA : indexes_.videoB;
  return readPart(index.contentOf(entryOf(n), kAtomHeadSize), start, out);
}

std::optional<FileRange> K7ZFile::videoFrameLocation(uint64_t n) const { return storedLocation(indexes_.videoA, n); }

std::optional<FileRange> K7ZFile::videoFrameLocationB(uint64_t n) const { return storedLocation(indexes_.videoB, n); }

uint64_t K7ZFile::storedSampleBytes(uint64_t n) const {
  return indexes_.audio.contentOf(entryOf(n), audio_.blockHeaderSize).value_or(FileRange{}).size;
}

// Block 1 is tested first, so a file with a single block uses firstBlockBytes, and trimAudioEnd()
// has to keep that field up to date too.
uint64_t K7ZFile::sampleBytes(uint64_t n) const {
  if (n == 1) return audio_.firstBlockBytes;
  return n == indexes_.audio.count() ? audio_.lastBlockBytes : storedSampleBytes(n);
}

void K7ZFile::measureAudio(uint16_t version, uint32_t channels) {
  const uint64_t blockCount = indexes_.audio.count();
  audio_.blockHeaderSize = audioBlockHeaderSize(version);
  audio_.bytesPerSample = channels * kAudioWordSize;
  if (blockCount == 0) return;

  // The legacy reads come before storedSampleBytes() because they set blockHeaderSize, which that
  // call subtracts. From version 5 on no length is read, and the largest number lets std::min pick
  // the stored size.
  const uint64_t statedFirst = version < kVersion5 ? readLegacyBlockHeader(1) : UINT64_MAX;
  const uint64_t statedLast = version < kVersion5 ? readLegacyBlockHeader(blockCount) : UINT64_MAX;
  audio_.firstBlockBytes = std::min(statedFirst, storedSampleBytes(1));
  audio_.lastBlockBytes = std::min(statedLast, storedSampleBytes(blockCount));
  if (channels == 0) return;
  for (uint64_t n = 1; n <= blockCount; ++n) audio_.sampleCount += sampleBytes(n) / audio_.bytesPerSample;
}

// Before version 5 a block says how long its header is, which is noted, and how many bytes of sound follow. One too
// short for that holds none. A read that fails answers 0 too, and fails the open.
uint64_t K7ZFile::readLegacyBlockHeader(uint64_t n) {
  constexpr size_t kWordCountOffset = 8;
  std::array<uint8_t, 12> fields;
  if (readPart(indexes_.audio.contentOf(entryOf(n), kAtomHeadSize), kWordCountOffset, fields) != fields.size())
    return 0;
  const uint64_t wordCount = readBigEndian32(fields.data());
  const uint8_t sampleSize = fields[9];
  const uint8_t versionMajor = fields[10];
  audio_.blockHeaderSize = audioBlockHeaderSize(versionMajor < 4 ? 0x300 : kVersion4);
  // A count of 1000 with 16 bits gives 2000 bytes, while samples of 24 bits take kAudioWordSize
  // each.
  return wordCount * (sampleSize == 24 ? kAudioWordSize : sampleSize / 8);
}

// Some firmware stated half the channels that it recorded, which shows as about twice the sound that the frames need.
void K7ZFile::correctChannelCount(ClipFileInfo& info) {
  if (info.versionMajor != 5 || audio_.sampleCount == 0 || !needsAudioChannelCheck(info.firmwareBuild)) return;
  // At 2000 samples a frame, 100 frames need 200000 and the limit is 380000. A count of 400000 is
  // then taken for twice the channels and halved to 200000.
  const double samplesPerFrame =
      kAudioSampleRate / (static_cast<double>(info.frameRateNumerator) / info.frameRateDenominator);
  if (audio_.sampleCount <
      truncateTo<uint64_t>(std::ceil(samplesPerFrame * static_cast<double>(info.videoFrameCount) * 1.9)))
    return;
  info.audioChannelCount *= 2;
  // The sizes of the first and last block are in bytes, so a new channel count leaves them as they
  // are.
  audio_.bytesPerSample *= 2;
  audio_.sampleCount /= 2;
}

size_t K7ZFile::readAudioBlock(uint64_t n, std::span<uint8_t> out) {
  return readPart(indexes_.audio.contentOf(entryOf(n), kAtomHeadSize), 0, out);
}

size_t K7ZFile::readAudioSamples(uint64_t n, std::span<uint8_t> out) {
  // All or nothing: a buffer too small for the block's sound gets none of it.
  return sampleBytes(n) <= out.size() ? readAudioRange(n, 0, out.first(sampleBytes(n))) : 0;
}

size_t K7ZFile::readAudioRange(uint64_t n, uint64_t start, std::span<uint8_t> out) {
  return readPart(indexes_.audio.contentOf(entryOf(n), audio_.blockHeaderSize), start, out);
}

std::optional<FileRange> K7ZFile::audioBlockLocation(uint64_t n) const {
  if (entryOf(n) >= indexes_.audio.count()) return std::nullopt;
  return FileRange{indexes_.audio.offset(entryOf(n)) + audio_.blockHeaderSize, sampleBytes(n)};
}

std::optional<uint64_t> K7ZFile::trimAudioEnd(uint64_t samples) {
  // A sample count above 0 also means that bytesPerSample is not 0, which the divisions below
  // need.
  if (samples > audio_.sampleCount || audio_.sampleCount == 0) return std::nullopt;

  uint64_t last = indexes_.audio.count();
  uint64_t toRemove = samples;
  const auto samplesIn = [&](uint64_t n) { return sampleBytes(n) / audio_.bytesPerSample; };
  // Drops whole blocks from the end. With blocks of 100, 100 and 50 samples, trimming 70 drops the
  // third, leaves 20 to remove and keeps 80 of the second. Block 1 is never dropped.
  for (; last > 1 && samplesIn(last) <= toRemove; --last) toRemove -= samplesIn(last);
  // A file that had sound keeps at least one sample of it.
  const uint64_t kept = samplesIn(last) > toRemove ? samplesIn(last) - toRemove : 1;

  // The index may shrink only now: samplesIn() knows the last block by the index's count, and
  // would otherwise give the new last block the size of the old one.
  indexes_.audio.truncate(last);
  audio_.sampleCount = std::max<uint64_t>(audio_.sampleCount - samples, 1);
  audio_.lastBlockBytes = kept * audio_.bytesPerSample;
  if (last == 1) audio_.firstBlockBytes = audio_.lastBlockBytes;
  return last;
}

size_t K7ZFile::trackItemSize(size_t track, uint64_t n) const {
  return track < trackCount_ ? indexes_.tracks[track].contentOf(entryOf(n), 0).value_or(FileRange{}).size : 0;
}

size_t K7ZFile::readTrackItem(size_t track, uint64_t n, std::span<uint8_t> out) {
  if (track >= trackCount_) return 0;
  const IndexStore& index = indexes_.tracks[track];
  std::array<uint8_t, 2> length;
  if (readPart(index.contentOf(entryOf(n), kAtomHeadSize), kBlockLengthOffset, length) != length.size()) return 0;

  // The stored length is padded before use, as the data starts behind the fixed head and the
  // padded inner header.
  const uint64_t innerHeaderSize = roundUp<uint64_t>(readBigEndian16(length.data()), kBlockAlignment);
  const std::optional<FileRange> data = index.contentOf(entryOf(n), kFixedHeadSize + innerHeaderSize);
  return data && data->size <= out.size() ? readPart(data, 0, out) : 0;
}

std::vector<uint8_t> K7ZFile::readPixelMapAtom() {
  std::vector<uint8_t> atom(pixelMapAtomSize_);
  // Reads from the offset where HeaderReader found the map. The caller gets the whole padded atom,
  // or nothing if the read fails.
  if (atom.empty() || !file_.readAt(atom, kAtomAlignment)) return {};
  return atom;
}

}  // namespace k7z
