/*
 * Turns a QrixMovie description into the bytes of a movie file. MediaData lays out frames and
 * audio chunks in turn and notes their offsets as if the body started at 0. buildMovie then
 * decides where the body starts, and moovBox shifts the offsets by that. qrixMovie fills in a
 * description that callers may change before they build it. movieAudioWord depends on its
 * arguments alone, so the expected samples can be computed without reading the file.
 */
#include "support/qrix_movie.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "support/clip/byte_writer.h"
#include "support/movie/iso_boxes.h"

namespace k7z::test {
namespace {

using clip::ByteWriter;
using namespace movie;

constexpr uint64_t kFirstFrameOffset = 4096;

Bytes frameSample(const FrameTags& tags, const Bytes& codestream) {
  ByteWriter entries;
  for (const auto& [word, value] : tags) {
    // A value is preceded by a byte 0; a single byte 1 stands for a missing one.
    entries.bytes(box("QRMT", {u32s({word}), value ? join({{0}, *value}) : Bytes{1}}));
  }
  const Bytes version = bytesOf("0100");
  const Bytes qrti = box("QRTI", {version, u32s({static_cast<uint32_t>(codestream.size())})});
  return box("QRIX", {box("QRFM", {version}), box("QRFH", {box("QRHM", {version}), entries.take()}),
                      box("QRTH", {qrti, box("QRTA", {zeros(8)})}), codestream});
}

Bytes audioChunk(const MovieAudio& audio, uint64_t firstSample, uint32_t sampleCount) {
  ByteWriter out;
  for (uint64_t position = firstSample; position < firstSample + sampleCount; ++position) {
    for (uint32_t channel = 0; channel < audio.channels; ++channel) {
      Bytes sample = u32s({movieAudioWord(audio, position, channel)});
      // The word is big-endian here, so the cut keeps its top bytes: 0x12345600 at 24 bits leaves
      // 12 34 56, which little-endian audio then reverses to 56 34 12.
      sample.resize(audio.bits / 8);
      if (!(audio.flags & MovieAudio::kBigEndian)) std::ranges::reverse(sample);
      out.bytes(sample);
    }
  }
  return out.take();
}

Track soundTrack(const MovieAudio& audio) {
  // One sample of the track is a packet with all channels: 2 channels of 24 bits make 6 bytes.
  const uint32_t packetSize = audio.channels * audio.bits / 8;
  const Bytes entry = box("lpcm", {zeros(6), u16s({1, 2, 0, 0, 0, 3, 16, 0xFFFE, 0}), u32s({65536, 72}),
                                   u64s({std::bit_cast<uint64_t>(audio.sampleRate)}),
                                   u32s({audio.channels, 0x7F000000, audio.bits, audio.flags, packetSize, 1})});
  // The runs start out empty instead of with the default one, because addAudioChunk adds a run for
  // each chunk.
  return {.id = 2,
          .mediaHeader = soundHeader(),
          .sampleEntry = entry,
          .timescale = 48000,
          .uniformSize = packetSize,
          .runs = {},
          .wideOffsets = audio.wideOffsets};
}

Track timecodeTrack(const MovieTimecode& timecode, uint32_t timescale) {
  const Bytes entry = box("tmcd", {zeros(6),
                                   u16s({1}),
                                   u32s({0, timecode.dropFrame, timescale, timecode.frameDuration}),
                                   {timecode.framesPerSecond, 0}});
  return {.id = 3, .mediaHeader = fullBox("nmhd", 0), .sampleEntry = entry, .uniformSize = 4, .uniformCount = 1};
}

Bytes userData(const CameraTags& tags) {
  ByteWriter table;
  // No length is written, so type and count have to agree with the size of the values.
  for (const auto& [word, tag] : tags) table.u32(word).u16(tag.dataType).u16(tag.count).bytes(tag.values);
  return box("udta", {box("PCDT", {box("PCHD", {zeros(10)}), box("PCTG", {table.take()}), box("PCTH", {zeros(16)})})});
}

// The body of the media data box, and the tracks that describe it as if it started at offset 0.
class MediaData {
 public:
  explicit MediaData(const QrixMovie& movie) : movie_(movie) {
    // Width and height become 16.16 fixed point: 200 turns into 0x00C80000.
    video_ = {.sampleEntry = box(movie.sampleEntry, {zeros(78)}),
              .timescale = movie.timescale,
              .width = movie.codedWidth << 16,
              .height = movie.codedHeight << 16};
    if (movie.audio) sound_ = soundTrack(*movie.audio);
    const size_t chunkCount = movie.audio ? movie.audio->chunkSamples.size() : 0;
    // Goes on until the longer list ends: one frame and three audio chunks give frame, chunk,
    // chunk, chunk.
    for (size_t i = 0; i < std::max(movie.frameCount, chunkCount); ++i) {
      if (i < movie.frameCount) addFrame(i);
      if (i < chunkCount) addAudioChunk(movie.audio->chunkSamples[i]);
    }
    if (movie.timecode) {
      timecode_ = timecodeTrack(*movie.timecode, movie.timescale);
      add(*timecode_, u32s({movie.timecode->frameNumber}));
    }
  }

  const Bytes& body() const { return body_.view(); }
  const Track& video() const { return video_; }

  Bytes moovBox(uint64_t bodyOffset) const {
    ByteWriter tracks;
    // The tracks are copied, so the shift does not add up when buildMovie calls this twice.
    for (std::optional<Track> track : {std::optional(video_), sound_, timecode_}) {
      if (!track) continue;
      for (uint64_t& offset : track->offsets) offset += bodyOffset;
      tracks.bytes(trakBox(*track));
    }
    return box("moov", {fullBox("mvhd", 0, {zeros(96)}), tracks.take(), userData(movie_.cameraTags)});
  }

 private:
  void add(Track& track, const Bytes& chunk) {
    // The hole follows the first chunk and is counted but not written. With a hole of 1000 and a
    // first frame of 500 bytes, the second chunk is at 500 in the body and noted as 1500.
    track.offsets.push_back(body_.size() + (body_.size() > 0 ? movie_.holeSize : 0));
    body_.bytes(chunk);
  }

  void addFrame(size_t frame) {
    // Edits a copy, so that changes to one frame's tags do not carry over to the next.
    FrameTags tags = movie_.frameTags;
    if (movie_.editFrameTags) movie_.editFrameTags(tags, frame);
    const Bytes sample = frameSample(tags, movie_.codestreams[frame % movie_.codestreams.size()]);
    video_.sizes.push_back(static_cast<uint32_t>(sample.size()));
    add(video_, sample);
  }

  void addAudioChunk(uint32_t samples) {
    // uniformCount is still the number of samples before this chunk, and so the position of its
    // first one.
    add(*sound_, audioChunk(*movie_.audio, sound_->uniformCount, samples));
    // Chunks are numbered from 1, so after `add` the number of offsets is this chunk's number.
    // Chunks of 100, 100 and 37 give the runs {1, 100}, {2, 100} and {3, 37}.
    sound_->runs.push_back({static_cast<uint32_t>(sound_->offsets.size()), samples});
    sound_->uniformCount += samples;
  }

  // Held by reference: the movie must outlive this object, as moovBox still reads its camera tags.
  const QrixMovie& movie_;
  ByteWriter body_;
  Track video_;
  std::optional<Track> sound_;
  std::optional<Track> timecode_;
};

}  // namespace

CameraTag textTag(std::string_view text) {
  // The count includes the closing zero byte.
  return {2, static_cast<uint16_t>(text.size() + 1), join({bytesOf(text), {0}})};
}

CameraTag shortTag(uint16_t value) { return {3, 1, u16s({value})}; }

CameraTag rationalTag(const std::vector<uint32_t>& terms) {
  return {5, static_cast<uint16_t>(terms.size() / 2), u32s(terms)};
}

// Braces evaluate from left to right, so the size is taken before the bytes are moved away.
CameraTag blockTag(Bytes bytes) { return {7, static_cast<uint16_t>(bytes.size()), std::move(bytes)}; }

QrixMovie qrixMovie(Bytes codestream, uint32_t codedWidth, uint32_t codedHeight, const MovieMargins& margins) {
  QrixMovie movie{.codestreams = {std::move(codestream)}, .codedWidth = codedWidth, .codedHeight = codedHeight};
  // Each entry is a u16 and four u32, 18 bytes; seven zero entries after the three filled ones
  // make 180.
  const Bytes calibration = join({u16s({3000}), u32s({13, 10, 26, 10}), u16s({kMovieKelvin}), u32s({20, 10, 15, 10}),
                                  u16s({8000}), u32s({23, 10, 125, 100}), zeros(7 * 18)});
  // The size here leaves out the margins: a coded width of 200 gives 192 by default, while the
  // frame tags keep 200.
  movie.cameraTags = {
      {0x00000016, rationalTag({24000, 1001})},
      {0x00000022, shortTag(static_cast<uint16_t>(codedWidth - margins.left - margins.right))},
      {0x00000023, shortTag(static_cast<uint16_t>(codedHeight - margins.top - margins.bottom))},
      {0x00001017, shortTag(kMovieKelvin)},
      {0x00001018, blockTag(calibration)},
      {0x01108822, shortTag(1)},
  };
  movie.frameTags = {
      {0x01100100, u32s({codedWidth})},
      {0x01100101, u32s({codedHeight})},
      {0x01100112, u16s({1})},
      {0x01108832, u32s({800})},
      {0x01900009, f32s({kMovieRedGain, kMovieBlueGain})},
      {0x0190000B, Bytes{margins.left, margins.right, margins.top, margins.bottom}},
      {0x01900010, u16s({kMovieKelvin})},
      {0x01900011, u16s({4033, 4833, 61646})},
      // The camera's primaries are those of ITU-R BT.709.
      {0x01900012, f32s({0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f})},
  };
  return movie;
}

BuiltMovie buildMovie(const QrixMovie& movie) {
  constexpr uint64_t kMdatHeaderSize = 16;
  const MediaData data(movie);
  const Bytes ftyp = box("ftyp", {bytesOf(movie.brand), u32s({0}), bytesOf(movie.brand)});
  // Offsets have a fixed width, so a trial box built with 0 is as long as the final one.
  const uint64_t bodyOffset =
      movie.moovFirst ? ftyp.size() + data.moovBox(0).size() + kMdatHeaderSize : kFirstFrameOffset;

  ByteWriter file;
  file.bytes(ftyp);
  if (movie.moovFirst) file.bytes(data.moovBox(bodyOffset));
  // The size runs from this header to the end of the body, padding and hole included. With the
  // body at 4096 and 20 bytes written so far, it is 4076 plus body and hole.
  file.bytes(longHeader("mdat", bodyOffset + data.body().size() + movie.holeSize - file.size()));
  file.padTo(bodyOffset).bytes(data.body());
  if (!movie.moovFirst) file.bytes(data.moovBox(bodyOffset));

  // Needs at least one frame, as the hole starts where the first one ends; `at` throws otherwise.
  BuiltMovie built{file.take(), bodyOffset + data.video().sizes.at(0), data.video().offsets};
  for (uint64_t& offset : built.frameOffsets) offset += bodyOffset;
  return built;
}

uint32_t movieAudioWord(const MovieAudio& audio, uint64_t position, uint32_t channel) {
  // The shift leaves the lowest byte 0: position 0 of channel 0 gives 0x12345600.
  const auto word = static_cast<uint32_t>((position * 0x9E3779 + channel * 0x313233 + 0x123456) << 8);
  if (audio.bits != 32) return word;
  // Only the top 24 bits are used, so the float is exact: 0x40000000 becomes 0.5.
  return std::bit_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(word)) / 2147483648.0f);
}

}  // namespace k7z::test
