// The header atom and the atoms that carry a clip's content.
#include <cmath>
#include <cstdio>

#include "support/clip/clip_plan.h"
#include "support/clip/frame_data.h"

namespace k7z::test {
namespace {

using namespace clip;

constexpr uint16_t kFirmwareBuildItem = 101;

double frameRate(const ClipDescription& clip) {
  return static_cast<double>(clip.frameRateNumerator) / clip.frameRateDenominator;
}

// Turns the start into a frame count, adds `frames` and splits the sum again, wrapping after 24
// hours. The rate is rounded, so 23.976 counts as 24 and no numbers are skipped: 00:59:59:23 plus
// one frame gives 01:00:00:00.
std::string advanceTimecode(const std::string& start, size_t frames, double exactRate) {
  const auto rate = static_cast<size_t>(std::lround(exactRate));
  size_t h, m, s, f;
  // A start that does not parse, or a rate that rounds to 0 or above 30, leaves the text as it is.
  if (frames == 0 || rate == 0 || rate > 30 || std::sscanf(start.c_str(), "%2zu:%2zu:%2zu:%2zu", &h, &m, &s, &f) != 4)
    return start;
  f += frames + rate * (s + 60 * (m + 60 * h));
  s = f / rate;
  char text[64];
  std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu:%02zu", s / 3600 % 24, s / 60 % 60, s % 60, f % rate);
  return text;
}

// Defaults come first, then the clip's own tags, then its callback. Setting an id again replaces
// the item, so the later source wins and this order has to stay.
ClipTags frameTags(const ClipPlan& plan, size_t frame, int stream) {
  const ClipDescription& clip = plan.clip;
  ClipTags tags;
  tags.text(0, advanceTimecode(clip.edgeTimecode, frame, frameRate(clip)));
  tags.text(1, advanceTimecode(clip.absoluteTimecode, frame, frameRate(clip)));
  // Only a name of 16 characters is taken apart: A001_C002_0101AB gives A, 001, 002, C and AB.
  if (const std::string_view name = clip.name; name.size() == 16) {
    tags.text(25, name.substr(0, 1)).text(26, name.substr(1, 3)).text(27, name.substr(6, 3));
    tags.text(81, name.substr(5, 1)).text(82, name.substr(14, 2));
  }
  tags.f32(8, 20000).f32(13, 5600).f32(14, 0).u16(59, 800);
  if (plan.isModern()) {
    tags.text(86, plan.fileName(plan.segmentOfFrame(frame))).u32(kFirmwareBuildItem, 70123);
    tags.f32(102, static_cast<float>(frameRate(clip))).u16(135, 700);
    tags.u8(67, 6).u32(72, 7).u16(132, 400).u8(70, 4).u8(114, 15).u8(115, 18);
  }
  tags.merge(clip.tags);
  if (clip.editTags) clip.editTags(tags, frame, stream);
  return tags;
}

// The flags of stream A (0) or B (1), alike in its descriptor and its frames.
uint8_t videoFlags(const ClipPlan& plan, int stream) {
  // Indexed by the codec's value, which starts at 1.
  constexpr uint8_t kCodecBits[] = {0, 0x00, 0x80, 0xA0, 0x20};
  const bool dual = plan.streamCount() == 2;
  // Early cameras that give their firmware build mark the other stream as the primary one.
  const bool inverted = dual && plan.version <= 0x508 && frameTags(plan, 0, 1).has(kFirmwareBuildItem);
  const bool primary = (stream == 0) != inverted;
  // Two streams, a pixel map and the primary role give 3 | 4 | 0x10 = 0x17. From version 6 on a
  // wavelet picture adds 0x80, which makes 0x97.
  return (dual ? 3 : 0) | (plan.clip.pixelMap ? 4 : 0) | (primary ? 0x10 : 0) |
         (plan.version >= 0x600 ? kCodecBits[static_cast<size_t>(plan.clip.pictures[0].codec)] : 0);
}

Bytes oldHeaderAtom(const ClipPlan& plan, size_t segment) {
  const ClipDescription& clip = plan.clip;
  ByteWriter out;
  // The fixed fields take 59 bytes, so the file name starts there and has 257 bytes before the
  // payload outgrows 316.
  out.u16(plan.version).text("Z1").u32(48000).u32(segment + 1).bytes(plan.clipId).zeros(16);
  out.u32(clip.pictures[0].width).u32(clip.pictures[0].height);
  out.u32(clip.frameRateNumerator).u16(clip.frameRateDenominator).u8(plan.hasAudio() ? clip.audio->channels : 0);
  return makeAtom("ZAV1", out.text(plan.fileName(segment)).padTo(316));
}

Bytes oldFrameAtom(const ClipPlan& plan, size_t frame, const CodedPicture& picture, const Bytes& parameters) {
  ByteWriter out;
  out.u32(0).u32(plan.clip.firstFrameNumber + frame).u16(plan.version == 0x205 ? 0 : plan.version).u16(0);
  // Before version 4 the parameters travel inside a box. Later they follow the picture size, with
  // their length in front.
  if (plan.version < 0x400) return makeAtom("ZAVV", out.bytes(boxFrameData(picture, parameters)));
  out.u32(0).u32(picture.width).u32(picture.height).u32(parameters.size()).bytes(parameters);
  return makeAtom("ZAVV", out.bytes(version4FrameData(picture)).padTo(512));
}

}  // namespace

Bytes headerAtom(const ClipDescription& clip, size_t segment) {
  const ClipPlan plan(clip);
  if (!plan.isModern()) return oldHeaderAtom(plan, segment);

  ByteWriter out = plan.commonPrefix(segment);
  out.u8(plan.streamCount()).u8(plan.hasAudio()).u8(clip.tracks.size()).u8(1);
  // Descriptors go out in stored order, so the number is mapped back to its stream: with swapped
  // streams, descriptor 1 carries the flags of B.
  for (int stored = 1; stored <= plan.streamCount(); ++stored) {
    out.text(numbered("zvi", stored)).u32(0).u32(clip.pictures[0].width).u32(clip.pictures[0].height);
    out.u8(videoFlags(plan, stored == plan.storedStream(0) ? 0 : 1)).u8(plan.sizesPerIndexEntry());
    out.u16(clip.frameRateDenominator).u32(clip.frameRateNumerator);
  }
  if (plan.hasAudio())
    out.text(numbered("zva", 1))
        .u32(0)
        .u32(plan.channelMask())
        .u32(48000)
        .u8(24)
        .u8(clip.audio->descriptorFlags)
        .u16(0);
  for (size_t t = 0; t < clip.tracks.size(); ++t)
    out.text(numbered("zvx", t + 1)).u32(0).u32(clip.tracks[t].type).text(clip.tracks[t].code);

  // The header repeats the tags of the segment's first frame, taken from stream B if there are
  // two.
  const Bytes tags = frameTags(plan, segment * plan.framesPerSegment, plan.streamCount() - 1).bytes(plan.version);
  return makeAtom("ZAV2", out.u16(tags.size()).bytes(tags));
}

Bytes pixelMapAtom(const ClipDescription& clip, size_t segment) {
  const ClipPlan plan(clip);
  const ClipPixelMap& map = clip.pixelMap.value();
  ByteWriter out = plan.commonPrefix(segment);
  // A ready-made body stands in for all the fields below and is merely padded.
  if (!map.body.empty()) return makeAtom("ZVIM", out.bytes(map.body).padTo(128));

  out.u16(1).u16(0).u16(map.originX).u16(map.originY).u32(0);
  out.u16(map.originX + clip.pictures[0].width).u16(map.originY + clip.pictures[0].height);
  // Points start at byte 120 of the payload, whatever precedes them.
  out.u32(map.scale).u32(map.points.size()).padTo(120);
  // One word per point: level in bits 0 to 3, y from bit 4, x from bit 18. Level 2 at x 3, y 5
  // with origin 0 gives 2 + 80 + 786432 = 786514. Nothing is masked, so a level has to stay below
  // 16 and y with its origin below 16384.
  for (const auto& point : map.points)
    out.u32Little(uint64_t{point.level} | (point.y + map.originY) << 4 |
                  static_cast<uint64_t>(point.x + map.originX) << 18);
  return makeAtom("ZVIM", out.padTo(128));
}

Bytes frameAtom(const ClipDescription& clip, size_t frame, int stream) {
  const ClipPlan plan(clip);
  const auto& pictures = stream == 0 ? clip.pictures : clip.secondPictures;
  // Pictures repeat when the clip has more frames. With no pictures at all, index 0 makes `at`
  // throw and avoids a remainder by zero.
  const CodedPicture& picture = pictures.at(pictures.empty() ? 0 : frame % pictures.size());
  const Bytes parameters = frameTags(plan, frame, stream).bytes(plan.version);
  if (!plan.isModern()) return oldFrameAtom(plan, frame, picture, parameters);

  const std::string type = numbered("ZVI", plan.storedStream(stream));
  ByteWriter out = plan.commonPrefix(plan.segmentOfFrame(frame));
  // A dropped frame is the prefix alone, with the top bit of the size word set.
  if (clip.droppedFrames.contains(frame)) return makeAtom(type, out, 0x80000000);

  // The step is rounded once, in microseconds, and then multiplied, so all steps are equal: at 24
  // frames per second it is 41667, and frame 10 lies at 416670.
  out.u64(clip.firstTimestamp + frame * std::lround(1e6 / frameRate(clip))).u64(clip.firstFrameNumber + frame).u32(0);
  out.u32(picture.width).u32(picture.height).u8(videoFlags(plan, stream)).u8(0).u16(parameters.size());
  // The length field above counts the parameters without this padding. They start 96 bytes into
  // the atom, so aligning them on their own aligns the atom too.
  out.bytes(ByteWriter().bytes(parameters).alignTo(32).view());
  return makeAtom(type, out.bytes(compactFrameData(picture, plan.version)).padTo(512));
}

Bytes audioAtom(const ClipDescription& clip, size_t block) {
  const ClipPlan plan(clip);
  const ClipAudio& audio = clip.audio.value();
  const uint64_t first = uint64_t{block} * audio.samplesPerBlock;
  // The last block may be short: of 1000 samples in blocks of 480, block 2 holds 960 to 999. A
  // block beyond the last would make the count below wrap around.
  const uint64_t end = std::min(first + audio.samplesPerBlock, plan.audioSampleCount);
  const uint64_t wordCount = (end - first) * audio.channels;

  ByteWriter out;
  if (plan.isModern()) {
    out = plan.commonPrefix(plan.segmentOfFrame(plan.frameOfAudioBlock(block)));
    out.u64(first).u64(block + 1).u32(0).u32(plan.channelMask()).u32(48000).u8(24).zeros(3).u32(wordCount).padTo(120);
  } else {
    // Old atoms have one mask bit per channel, so two channels give 3, and only the major version:
    // 0x205 gives 2.
    out.u32(first).u32(48000).u32(wordCount).u32(block + 1).u8((1u << audio.channels) - 1).u8(24).u8(plan.version >> 8);
    out.padTo(plan.version < 0x400 ? 24 : 28);
  }
  for (uint64_t position = first; position < end; ++position)
    for (uint32_t channel = 0; channel < audio.channels; ++channel) out.u32(clipAudioWord(position, channel));
  return makeAtom(plan.isModern() ? numbered("ZVA", 1) : "ZAVA", out);
}

Bytes trackItemAtom(const ClipDescription& clip, size_t track, size_t item) {
  const ClipPlan plan(clip);
  const ClipTrack& source = clip.tracks.at(track);
  ByteWriter out = plan.commonPrefix(plan.segmentOfFrame(plan.frameOfTrackItem(track, item)));
  out.u64(0).u64(item + 1).u32(0).u32(source.type).text(source.code).u16(0).u16(source.innerHeader.size());
  out.bytes(ByteWriter().bytes(source.innerHeader).alignTo(32).view());
  return makeAtom(numbered("ZVX", track + 1), out.bytes(source.items.at(item)));
}

// A 24-bit sample in the upper three bytes, with the low byte zero. It depends on position and
// channel alone, so a reader's result can be compared without keeping the samples.
uint32_t clipAudioWord(uint64_t position, uint32_t channel) {
  return static_cast<uint32_t>((40503 * position + 1234567 * uint64_t{channel} + 0x800000) << 8);
}

}  // namespace k7z::test
