// Lays the atoms of a clip out in segment files and finishes each with its indexes and trailer.
#include "support/clip_builder.h"

#include <fstream>
#include <stdexcept>

#include "support/clip/clip_plan.h"

namespace k7z::test {
namespace {

using namespace clip;
using Places = std::vector<AtomPlace>;

// Modern atoms start on page boundaries, so their indexes can store page numbers instead of byte
// offsets.
constexpr uint64_t kPage = 4096;
constexpr uint32_t kDropped = 0x80000000;

uint32_t largestSize(const Places& places) {
  uint32_t largest = 0;
  // Without the mask, a dropped frame's flag would make it look larger than any real atom.
  for (const AtomPlace& place : places) largest = std::max(largest, place.size & ~kDropped);
  return largest;
}

// Builds one segment in memory. The constructor writes the leading atoms, the add methods append
// content in file order and note each place, and finish() writes the indexes from those places.
// The order of calls is therefore the order in the file. The plan and its clip are held by
// reference and must outlive the writer.
class SegmentWriter {
 public:
  SegmentWriter(const ClipPlan& plan, size_t segment) : plan_(plan), clip_(plan.clip), segment_(segment) {
    built_.fileName = plan.fileName(segment);
    built_.trackItems.resize(clip_.tracks.size());
    append(headerAtom(clip_, segment));
    if (clip_.pixelMap) append(pixelMapAtom(clip_, segment));
  }

  void addFrame(size_t frame) {
    const bool dual = plan_.streamCount() == 2;
    if (dual && clip_.secondStreamLeads) built_.secondFrames.push_back(appendContent(frameAtom(clip_, frame, 1)));
    built_.frames.push_back(appendContent(frameAtom(clip_, frame, 0)));
    if (dual && !clip_.secondStreamLeads) built_.secondFrames.push_back(appendContent(frameAtom(clip_, frame, 1)));
    // The hole opens once, after the first frame and, in a dual clip, its partner. position()
    // still excludes the hole here, so holeOffset is also an index into `bytes`; from the next
    // line on, later offsets are shifted by the hole.
    if (built_.frames.size() == 1) {
      built_.holeOffset = position();
      hole_ = clip_.holeSize;
    }
  }
  void addAudioBlock(size_t block) { built_.audioBlocks.push_back(appendContent(audioAtom(clip_, block))); }
  void addTrackItem(size_t track, size_t item) {
    built_.trackItems[track].push_back(appendContent(trackItemAtom(clip_, track, item)));
  }

  // Call once, after the content: the result is moved out. Segments before the last get their
  // indexes even in an unfinished clip.
  BuiltSegment finish() {
    if (clip_.finished || !isLast()) {
      if (plan_.isModern())
        finishModern();
      else if (plan_.version == 0x205)
        finishVersion2();
      else
        finishVersions3And4();
    }
    return std::move(built_);
  }

 private:
  // The offset in the finished file, hole included, which is what indexes must store; `bytes`
  // alone is shorter.
  uint64_t position() const { return built_.bytes.size() + hole_; }
  bool isLast() const { return segment_ + 1 == plan_.segmentCount; }

  AtomPlace append(const Bytes& atom) {
    // Takes the place before the bytes grow. The top bit of the atom's first byte marks a dropped
    // frame and is carried into the size.
    const AtomPlace place{position(), static_cast<uint32_t>(atom.size()) | (atom[0] & 0x80 ? kDropped : 0)};
    built_.bytes.insert(built_.bytes.end(), atom.begin(), atom.end());
    // Rounds up to whole pages with zeros: 5000 bytes become 8192. The noted size stays unpadded.
    if (plan_.isModern()) built_.bytes.resize((built_.bytes.size() + kPage - 1) / kPage * kPage);
    return place;
  }

  AtomPlace appendContent(const Bytes& atom) {
    const AtomPlace place = append(atom);
    // In versions 3 and 4 a filler atom brings the next atom to a multiple of 512. The 8 is the
    // filler's own head: at position 1000 it carries 16 zeros and ends at 1024. At 512, already
    // aligned, it still takes a full 512 bytes.
    if (plan_.version >= 0x300 && !plan_.isModern())
      append(makeAtom("ZPAD", ByteWriter().zeros((512 - (position() + 8) % 512) % 512)));
    return place;
  }

  // The type tells a reader whether more segments follow, whether this is the only one, or whether
  // it closes a series.
  const char* trailerType() const {
    if (!isLast()) return "ZAOF";
    if (segment_ == 0) return "ZAOB";
    return plan_.isModern() ? "ZAOC" : "ZAOS";
  }

  void finishVersion2() {
    ByteWriter offsets;
    for (const AtomPlace& frame : built_.frames) offsets.u32(frame.offset);
    append(makeAtom("ZAVI", offsets.padTo(8196)));
    // The trailer is 8 bytes of head and 16 of payload, so position() + 24 is the file's final
    // size.
    append(makeAtom(trailerType(), ByteWriter().u32(built_.frames.size()).u32(0).u32(position() + 24).u32(0)));
  }

  void finishVersions3And4() {
    ByteWriter trailer;
    const auto appendTable = [&](const char* type, const Places& places, auto field) {
      ByteWriter table;
      for (const AtomPlace& place : places) table.u32(place.*field);
      // Pads the table so that the atom with its 8-byte head fills whole 512-byte units: 100
      // entries take 400 bytes and are padded to 504. An empty table also becomes 504 zeros. The
      // trailer then gets the atom's offset.
      trailer.u32(append(makeAtom(type, table.padTo((table.size() + 8 + 511) / 512 * 512 - 8))).offset);
    };
    // The trailer lists the four offsets without names, so the order of these calls is part of the
    // format.
    appendTable("ZVVO", built_.frames, &AtomPlace::offset);
    appendTable("ZVVS", built_.frames, &AtomPlace::size);
    appendTable("ZVAO", built_.audioBlocks, &AtomPlace::offset);
    appendTable("ZVAS", built_.audioBlocks, &AtomPlace::size);
    // Head and padded payload of the trailer make 56 bytes, which gives the file's final size.
    trailer.u32(built_.frames.size()).u32(built_.audioBlocks.size()).u32(position() + 56);
    append(makeAtom(trailerType(),
                    trailer.u32(largestSize(built_.frames)).u32(largestSize(built_.audioBlocks)).padTo(48)));
  }

  // Appends one index atom, and its entry to the trailer's list.
  void appendIndex(std::string_view family, std::string_view tagFamily, size_t number, const Places& places,
                   uint8_t sizesPerEntry, size_t innerHeaderSize, ByteWriter& trailerEntries) {
    ByteWriter index = plan_.commonPrefix(segment_);
    const size_t itemSize = plan_.version >= 0x601 ? innerHeaderSize : 0;
    index.u8(sizesPerEntry).u8(itemSize != 0).u16(itemSize);
    // With three sizes an entry, an atom of 9000 bytes gets 3000, 6000 and 9000. A dropped frame's
    // size is repeated unscaled, since scaling would destroy its flag bit.
    for (const AtomPlace& place : places) {
      index.u32(place.offset / kPage);
      // All but the last are what a smaller picture needs of the atom.
      for (uint32_t i = 1; i <= sizesPerEntry; ++i)
        index.u32(place.size & kDropped ? place.size : uint64_t{place.size} * i / sizesPerEntry);
    }
    // The index atom goes into the file first, because the trailer entry needs its offset.
    const uint64_t offset = append(makeAtom(numbered(family, number), index)).offset;
    trailerEntries.text(numbered(tagFamily, number)).u32(offset / kPage).u32(largestSize(places)).u32(places.size());
    trailerEntries.zeros(family == "ZIA" ? 24 : 8);
  }

  void finishModern() {
    ByteWriter entries;
    // Indexes follow the stored stream numbers, so with swapped streams the frames of stream A
    // land in the second one.
    for (int stored = 1; stored <= plan_.streamCount(); ++stored)
      appendIndex("ZII", "zvi", stored, stored == plan_.storedStream(0) ? built_.frames : built_.secondFrames,
                  plan_.sizesPerIndexEntry(), 0, entries);
    if (plan_.hasAudio()) appendIndex("ZIA", "zva", 1, built_.audioBlocks, 1, 0, entries);
    for (size_t t = 0; t < clip_.tracks.size(); ++t)
      appendIndex("ZIX", "zvx", t + 1, built_.trackItems[t], 1, clip_.tracks[t].innerHeader.size(), entries);

    ByteWriter trailer = plan_.commonPrefix(segment_);
    // The trailer counts as one page in the file's final size, so it and its entries must fit in
    // 4096 bytes. The indexes must already be appended, or position() would be too low.
    trailer.u64(position() + kPage).u32(0).u8(plan_.streamCount()).u8(plan_.hasAudio()).u8(clip_.tracks.size()).u8(1);
    append(makeAtom(trailerType(), trailer.bytes(entries.view()).u16(0)));
  }

  const ClipPlan& plan_;
  const ClipDescription& clip_;
  size_t segment_;
  uint64_t hole_ = 0;
  BuiltSegment built_;
};

}  // namespace

std::vector<BuiltSegment> buildClip(const ClipDescription& clip) {
  const ClipPlan plan(clip);
  std::vector<BuiltSegment> segments;
  size_t frame = 0;
  size_t block = 0;
  // One cursor for each track. Like `frame` and `block`, they run on across segments, so nothing
  // is written twice.
  std::vector<size_t> nextItems(clip.tracks.size());
  for (size_t segment = 0; segment < plan.segmentCount; ++segment) {
    SegmentWriter writer(plan, segment);
    for (; frame < plan.frameCount && plan.segmentOfFrame(frame) == segment; ++frame) {
      // Audio blocks and track items follow the frame they belong to. The loops stop at the first
      // one of another frame, so the plan must assign them in ascending order of frames.
      writer.addFrame(frame);
      while (block < plan.audioBlockCount && plan.frameOfAudioBlock(block) == frame) writer.addAudioBlock(block++);
      for (size_t t = 0; t < clip.tracks.size(); ++t)
        for (size_t& item = nextItems[t];
             item < clip.tracks[t].items.size() && plan.frameOfTrackItem(t, item) == frame;)
          writer.addTrackItem(t, item++);
    }
    segments.push_back(writer.finish());
  }
  return segments;
}

std::string writeClip(const ClipDescription& clip, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::vector<BuiltSegment> segments = buildClip(clip);
  for (const BuiltSegment& segment : segments) {
    const auto* bytes = reinterpret_cast<const char*>(segment.bytes.data());
    std::ofstream file(folder / segment.fileName, std::ios::binary);
    file.write(bytes, static_cast<std::streamsize>(segment.holeOffset));
    // Seeking past the end leaves the hole unwritten; it reads as zeros, and a file system with
    // sparse files need not store it.
    file.seekp(static_cast<std::streamoff>(clip.holeSize), std::ios::cur);
    file.write(bytes + segment.holeOffset, static_cast<std::streamsize>(segment.bytes.size() - segment.holeOffset));
    // The stream keeps its error state, so this one check also catches a failed open or an earlier
    // failed write.
    if (!file.flush()) throw std::runtime_error("cannot write " + (folder / segment.fileName).string());
  }
  return (folder / segments[0].fileName).string();
}

}  // namespace k7z::test
