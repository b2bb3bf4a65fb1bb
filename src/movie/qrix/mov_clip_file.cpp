/*
 * Presents one movie as a clip: opening fills the clip's info and metadata keys, and later calls
 * hand out its frames and audio in the layout that clips use. The steps of `open` run in a fixed
 * order, since the audio step picks the sample format that later audio sizes and offsets depend
 * on. A frame's coded payload gets a small tile table in front of it. 24-bit audio is widened to
 * 4-byte words, so audio sizes and offsets given to callers count widened bytes, not those in the
 * file.
 */
#include "movie/qrix/mov_clip_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "codecs/codec_kind.h"
#include "metadata/metadata_store.h"
#include "movie/qrix/mov_container.h"
#include "movie/qrix/movie_metadata.h"
#include "movie/qrix/movie_timecode.h"
#include "runtime/byte_buffer.h"
#include "runtime/feature_flags.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// 24000/1001 is about 23.97602, just above this bound, so that rate passes.
constexpr float kLowestFrameRate = 23.976f;
constexpr float kHighestFrameRate = 1000;
constexpr uint32_t kAudioSampleRate = 48000;
constexpr uint32_t kMaxAudioChannels = 32;  // The bits of "channel_mask".
constexpr size_t kAudioWordSize = 4;

// A tile table of one JPEG XS tile, which makes a movie frame look like any other to the codecs.
struct FramePrefix {
  static constexpr size_t kSize = 16;

  // `out` must have room for `kSize` bytes. The length field counts the payload without these 16
  // bytes, and the four margins fill bytes 12 to 15.
  void write(uint8_t* out) const {
    out[0] = 1;
    out[1] = CODEC_JPEG_XS;
    writeBigEndian16(out + 2, static_cast<uint16_t>(width));
    writeBigEndian16(out + 4, static_cast<uint16_t>(height));
    writeBigEndian16(out + 6, 0);
    writeBigEndian32(out + 8, codedLength);
    std::ranges::copy(std::array{margins.top, margins.bottom, margins.left, margins.right}, out + 12);
  }

  uint32_t width;
  uint32_t height;
  uint32_t codedLength;
  QrixFrameInfo::Margins margins;
};

// In this mode the picture is all that was coded: it has the track's size, and no margins.
bool showsWholeTrack() { return getFeatureFlag(FLAG_MOVIE_TIMING_MODE) == 1; }

// Adding 0.5 before the fraction is cut rounds to the nearest pixel: 1919.6 becomes 1920.
uint32_t imageWidth(const MovClipHeader& header) {
  return showsWholeTrack() ? truncateTo<uint32_t>(header.trackWidth + 0.5) : header.width;
}

uint32_t imageHeight(const MovClipHeader& header) {
  return showsWholeTrack() ? truncateTo<uint32_t>(header.trackHeight + 0.5) : header.height;
}

// Accepts packed 48 kHz sound as 32-bit float or 24-bit signed integer. The rate is compared in
// whole hertz. Nothing means a clip without sound, which `describeAudio` counts as success.
std::optional<AudioFormat> usableAudioFormat(const MovClipHeader& header) {
  const PcmFormat& pcm = header.audio;
  if (header.audioChunkCount == 0 || header.audioSampleCount == 0) return std::nullopt;
  if (pcm.channelCount == 0 || pcm.channelCount > kMaxAudioChannels) return std::nullopt;
  if (truncateTo<uint32_t>(pcm.sampleRate) != kAudioSampleRate || !(pcm.flags & PcmFormat::kPacked))
    return std::nullopt;
  if (pcm.bitsPerChannel == 32 && (pcm.flags & PcmFormat::kFloat)) return AUDIO_FORMAT_FLOAT32;
  if (pcm.bitsPerChannel == 24 && (pcm.flags & PcmFormat::kSignedInteger)) return AUDIO_FORMAT_INT24;
  return std::nullopt;
}

// The largest size among items 1..count; nothing if one of them is missing.
template <typename Locate>
std::optional<uint64_t> largestOf(uint64_t count, Locate locate) {
  uint64_t largest = 0;
  for (uint64_t n = 1; n <= count; ++n) {
    // The count comes from the track's tables, the locations from the media data index. If the
    // count is the larger one, the first number without a location ends the loop.
    const auto location = locate(n);
    if (!location) return std::nullopt;
    largest = std::max(largest, location->size);
  }
  return largest;
}

// Turns the 3-byte samples at the start of `words` into the big-endian words that fill it. Working backwards, no
// sample is overwritten before it is read.
void widenSamples(std::span<uint8_t> words, bool bigEndian) {
  // With two samples in 8 bytes, sample 1 is read from bytes 3 to 5 and written to 4 to 7, then
  // sample 0 goes from 0 to 2 into 0 to 3. Each sample overlaps its own word, so its three bytes
  // are fetched before the write.
  for (size_t i = words.size() / kAudioWordSize; i-- > 0;) {
    const uint8_t* sample = &words[3 * i];
    const uint32_t high = sample[bigEndian ? 0 : 2];
    const uint32_t low = sample[bigEndian ? 2 : 0];
    // The sample lands in the top 24 bits: 0x123456 is written as 12 34 56 00.
    writeBigEndian32(&words[kAudioWordSize * i], high << 24 | sample[1] << 16 | low << 8);
  }
}

}  // namespace

MovClipFile::MovClipFile() : container_(std::make_unique<MovContainer>()) {}

// Defined here because destroying the `unique_ptr` needs the full MovContainer, which the header
// only declares.
MovClipFile::~MovClipFile() = default;

// A failed open leaves this object closed, but `info` and `store` may already hold what the
// earlier steps wrote.
OpenResult MovClipFile::open(const std::string& path, ClipFileInfo& info, MetadataStore& store) {
  close();
  const auto fail = [this] {
    // Asked before `close`, which resets the container that knows the answer.
    const OpenResult result = container_->readFailed() ? OPEN_READ_FAILED : OPEN_BAD_FILE;
    close();
    return result;
  };
  if (!container_->open(path) || !describeVideo(info) || !describeAudio(info, store)) return fail();
  kind_ = header().codec == fourCC("QRIX") ? CLIP_KIND_QRIX_MOVIE : CLIP_KIND_K7Z_MOVIE;
  info.path = container_->path();
  info.clipId = header().clipDigest;
  setCameraKeys(header(), store);
  if (!describeStartTimes(info, store)) return fail();
  return OPEN_OK;
}

void MovClipFile::close() {
  container_->reset();
  kind_ = CLIP_KIND_NONE;
  // Back to the default, so that a movie without usable sound does not inherit the float format of
  // the one opened before.
  audioFormat_ = AUDIO_FORMAT_INT24;
}

const MovClipHeader& MovClipFile::header() const { return container_->header(); }

bool MovClipFile::describeVideo(ClipFileInfo& info) const {
  info.width = imageWidth(header());
  info.height = imageHeight(header());
  info.frameRateNumerator = header().frameRate.numerator;
  info.frameRateDenominator = header().frameRate.denominator;
  info.videoFrameCount = header().videoSampleCount;
  // The denominator has to be checked before the rate is worked out as a quotient below.
  if (info.width == 0 || info.height == 0 || info.videoFrameCount == 0 || info.frameRateDenominator == 0) return false;
  const float frameRate = header().frameRate.value();
  if (frameRate < kLowestFrameRate || frameRate > kHighestFrameRate) return false;

  // Besides finding the largest size, this proves that every frame number up to the count has a
  // location.
  const auto largest = largestOf(info.videoFrameCount, [this](uint64_t n) { return videoFrameLocation(n); });
  info.largestVideoFrame = largest.value_or(0);
  return largest.has_value();
}

bool MovClipFile::describeAudio(ClipFileInfo& info, MetadataStore& store) {
  const std::optional<AudioFormat> format = usableAudioFormat(header());
  if (!format) return true;
  // Set before the blocks are measured, as `audioBlockLocation` scales by it. Under the 24-bit
  // default, a float chunk of 4000 bytes would count as 5333.
  audioFormat_ = *format;
  const auto largest = largestOf(header().audioChunkCount, [this](uint64_t n) { return audioBlockLocation(n); });
  if (!largest) return false;

  const PcmFormat& pcm = header().audio;
  info.audioChannelCount = pcm.channelCount;
  info.audioBlockCount = header().audioChunkCount;
  info.audioSampleCount = header().audioSampleCount;
  info.largestAudioBlock = *largest;
  // 24-bit samples leave `readAudioRange` big-endian whatever the file holds, so the flag is
  // raised for little-endian floats alone.
  info.audioFlagHigh = audioFormat_ == AUDIO_FORMAT_FLOAT32 && !(pcm.flags & PcmFormat::kBigEndian);
  info.audioFlagLow = false;
  // One low bit for each channel: 2 channels shift by 30 and give 3. The count is 1 to 32 here,
  // which keeps the shift between 0 and 31.
  store.setInt("channel_mask", ~0u >> (kMaxAudioChannels - pcm.channelCount));
  store.setInt("samplerate", kAudioSampleRate);
  store.setInt("audio_format", audioFormat_);
  // The width in the file, so 24 even though such samples are handed out in 4 bytes.
  store.setInt("sample_size", pcm.bitsPerChannel);
  return true;
}

bool MovClipFile::describeStartTimes(ClipFileInfo& info, MetadataStore& store) {
  // Without a sample the timecode starts at one hour, but one that cannot be read would start it there wrongly.
  std::optional<uint32_t> frameNumber;
  if (container_->hasTimecodeSample()) {
    frameNumber = container_->readTimecodeSample();
    if (!frameNumber) return false;
  }
  const MovieStartTimes times = movieStartTimes(header(), frameNumber);
  info.edgeTimecodeText = times.edgeTimecode;
  info.absoluteTimecodeText = times.absoluteTimecode;
  if (!times.localDate.empty()) store.setString("local_date", times.localDate);
  if (!times.localTime.empty()) store.setString("local_time", times.localTime);
  store.setInt("user_timecode_preference", times.preferAbsolute);
  return true;
}

void MovClipFile::applyHeader(ClipInfo& info, MetadataStore& store) {
  applyColorProfile(header(), info.colorProfile);
  // Defaults go in before the embedded tags, so they cannot overwrite what the tags set.
  setQrixDefaults(info, store);
  applyEmbeddedHeaderTags(header().embeddedHeaderTags, info, store);
}

std::optional<FileRange> MovClipFile::videoFrameLocation(uint64_t n) const { return container_->frameLocation(n); }

bool MovClipFile::readFrameMetadata(uint64_t n, uint64_t limit, ClipInfo& info, MetadataStore& store) {
  // `limit` sets how much is read ahead, cut to the frame's size. It does not cap the length of
  // the tags.
  const std::optional<FrameTagRecord> tags = container_->readFrameTagBoxes(n, limit);
  return tags && applyFrameInfo(*tags, info, store);
}

size_t MovClipFile::readFramePrefixed(uint64_t n, std::span<uint8_t> out, ClipInfo& info, MetadataStore& store) {
  // The read size is signed here but unsigned in the container, where a negative one would turn
  // into a huge number.
  if (info.frameHeaderReadSize < 0 || out.size() < FramePrefix::kSize) return 0;
  // The payload is read straight to its final place behind the 16 bytes kept for the prefix, which
  // is written once the length is known.
  const auto frame = container_->readFrameBoxes(n, out.subspan(FramePrefix::kSize), info.frameHeaderReadSize);
  if (!frame || frame->payloadLength == 0 || !applyFrameInfo(frame->tags, info, store)) return 0;

  const FramePrefix prefix{imageWidth(header()), imageHeight(header()), frame->payloadLength,
                           showsWholeTrack() ? QrixFrameInfo::Margins{} : frame->tags.info.margins};
  prefix.write(out.data());
  info.recording.width = prefix.width;
  info.recording.height = prefix.height;
  // A payload of 1000 bytes gives 1016. A return of 0 is a failure, after which `out` may still
  // have been changed.
  return FramePrefix::kSize + prefix.codedLength;
}

float MovClipFile::audioChannelValue(uint32_t channel) const {
  const std::vector<uint32_t>& values = header().channelValues;
  if (audioFormat_ != AUDIO_FORMAT_FLOAT32 || channel >= header().audio.channelCount || channel >= values.size())
    return 0;
  // The header keeps the raw bits of a float, so they are reinterpreted, not converted, and the
  // sign is dropped.
  return std::abs(std::bit_cast<float>(values[channel]));
}

std::optional<FileRange> MovClipFile::audioBlockLocation(uint64_t n) const {
  std::optional<FileRange> block = container_->audioChunkLocation(n);
  // Only the size is converted: 9000 stored bytes of 24-bit sound become 12000, while the offset
  // stays a position in the file. Multiplying first avoids losing a fraction early.
  if (block) block->size = block->size * kAudioWordSize / storedSampleSize();
  return block;
}

size_t MovClipFile::readAudioSamples(uint64_t n, std::span<uint8_t> out) {
  const std::optional<FileRange> block = audioBlockLocation(n);
  // A chunk that ends inside a sample gives a size that is no multiple of 4, which
  // `readAudioRange` refuses: 10 stored bytes of 24-bit sound scale to 13.
  return block && block->size <= out.size() ? readAudioRange(n, 0, out.first(block->size)) : 0;
}

// `start` counts widened bytes. For 24-bit sound, 4096 is sample 1024, found 3072 bytes into the
// stored chunk.
size_t MovClipFile::readAudioRange(uint64_t n, uint64_t start, std::span<uint8_t> out) {
  if (start % kAudioWordSize != 0 || out.size() % kAudioWordSize != 0) return 0;
  const size_t stored = storedSampleSize();
  // Stored 24-bit samples fill the first three quarters of `out`, which leaves just the room that
  // widening them in place needs.
  const uint64_t read =
      container_->readAudioChunk(n, start / kAudioWordSize * stored, out.first(out.size() / kAudioWordSize * stored));
  if (read % stored != 0) return 0;
  // Near the end of a chunk fewer bytes may arrive than asked for: 300 stored bytes are 100
  // samples, so 400 bytes are answered.
  const std::span<uint8_t> words = out.first(read / stored * kAudioWordSize);
  if (audioFormat_ == AUDIO_FORMAT_INT24) widenSamples(words, header().audio.flags & PcmFormat::kBigEndian);
  return words.size();
}

std::unique_ptr<MovieMediaFile> makeMovClipFile() { return std::make_unique<MovClipFile>(); }

}  // namespace k7z
