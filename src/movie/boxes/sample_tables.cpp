/*
 * Reads the tables under a stbl box and answers lookups on them. StblBox and StsdBox make their
 * children by box type from the two arrays below, and each table's readFields copies its rows into
 * vectors. The lookups come after parsing: they search the children and hand out pointers and
 * spans into them, which are valid only as long as those boxes live.
 */
#include "movie/boxes/sample_tables.h"

#include <algorithm>
#include <initializer_list>

#include "movie/boxes/sample_entries.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr BoxClass kStblChildren[] = {
    {fourCC("stsd"), makeBox<StsdBox>},    {fourCC("stts"), makeBox<SttsBox>}, {fourCC("ctts"), makeBox<CttsBox>},
    {fourCC("stss"), makeBox<StssBox>},    {fourCC("stsz"), makeBox<StszBox>}, {fourCC("stsc"), makeBox<StscBox>},
    {fourCC("stco"), makeBox<StcoBox>},    {fourCC("co64"), makeBox<Co64Box>}, {fourCC("free"), makeBox<SkippedBox>},
    {fourCC("skip"), makeBox<SkippedBox>},
};

constexpr BoxClass kSampleEntries[] = {
    {fourCC("avc1"), makeBox<AvcSampleEntry>},       {fourCC("hvc1"), makeBox<HevcSampleEntry>},
    {fourCC("hev1"), makeBox<HevcSampleEntry>},      {fourCC("mp4v"), makeBox<Mp4VisualSampleEntry>},
    {fourCC("mp4a"), makeBox<Mp4AudioSampleEntry>},  {fourCC("sowt"), makeBox<PcmSampleEntry>},
    {fourCC("twos"), makeBox<PcmSampleEntry>},       {fourCC("lpcm"), makeBox<PcmSampleEntry>},
    {fourCC("mp4s"), makeBox<Mp4SystemSampleEntry>}, {fourCC("rtp "), makeBox<RtpHintSampleEntry>},
    {fourCC("mmth"), makeBox<MmtHintSampleEntry>},   {fourCC("tmcd"), makeBox<TimecodeSampleEntry>},
};

// The order of the entries in the box decides, not that of `types`: where mmth stands before rtp,
// the mmth entry is returned.
const SampleEntry* findEntry(const StsdBox& stsd, std::initializer_list<uint32_t> types) {
  for (const SampleEntry* entry : stsd.findChildren<SampleEntry>()) {
    if (std::ranges::find(types, entry->type) != types.end()) return entry;
  }
  return nullptr;
}

}  // namespace

const SampleEntry* StsdBox::frameSampleEntry() const {
  return findEntry(*this, {fourCC("QRIX"), fourCC("PZAV"), fourCC("PK7Z")});
}

const SampleEntry* StsdBox::hintSampleEntry() const { return findEntry(*this, {fourCC("rtp "), fourCC("mmth")}); }

// The class alone would also match sowt and twos entries, so the type is asked for as well.
// TimecodeSampleEntry is made for tmcd alone and needs no such check.
const PcmSampleEntry* StsdBox::lpcmEntry() const { return findChild<PcmSampleEntry>(fourCC("lpcm")); }

const TimecodeSampleEntry* StsdBox::tmcdEntry() const { return findChild<TimecodeSampleEntry>(); }

void StsdBox::readFields(BoxReader& in) {
  constexpr uint64_t kSmallestEntry = 8;
  const uint32_t count = in.readU32();
  // The constant is 64 bits wide, so the product cannot wrap: 0x20000000 entries ask for
  // 0x100000000 bytes, which would be 0 in 32 bits.
  in.require(count * kSmallestEntry);
  readChildren(in, {.classes = kSampleEntries, .unlisted = makeBox<SampleEntry>, .limit = count});
}

void SampleRunsBox::readFields(BoxReader& in) {
  entries = in.readTable(8, [&] { return Run{in.readU32(), in.readU32()}; });
}

void StssBox::readFields(BoxReader& in) {
  syncSamples = in.readTable(4, [&] { return in.readU32(); });
}

void StszBox::readFields(BoxReader& in) {
  uniformSize = in.readU32();
  sampleCount = in.readU32();
  // With a uniform size no table is read and `sizes` stays empty; sampleSize then does not index
  // it.
  if (uniformSize == 0) sizes = in.readEntries(sampleCount, 4, [&] { return in.readU32(); });
}

void StscBox::readFields(BoxReader& in) {
  entries = in.readTable(12, [&] { return Run{in.readU32(), in.readU32(), in.readU32()}; });
}

void ChunkOffsetsBox::readFields(BoxReader& in) {
  // Both offset boxes share this reader, so the type picks the row width. Callers see 64-bit
  // offsets either way.
  const bool wide = type == fourCC("co64");
  offsets = in.readTable(wide ? 8 : 4, [&] { return in.readU32Or64(wide); });
}

std::span<const StscBox::Run> StblBox::sampleToChunk() const {
  if (const auto* stsc = findChild<StscBox>()) return stsc->entries;
  return {};
}

std::span<const uint64_t> StblBox::chunkOffsets() const {
  if (const auto* stco = findChild<StcoBox>()) return stco->offsets;
  if (const auto* co64 = findChild<Co64Box>()) return co64->offsets;
  return {};
}

void StblBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kStblChildren}); }

}  // namespace k7z
