/*
 * Reads sample entries, which describe how a track's samples are coded. Each entry starts with a
 * shared head, continues with the fixed fields of its family (visual, sound or hint) and may end
 * in child boxes such as decoder configurations. The helpers for head and family must run first
 * and in full, since the children start right where the fixed fields end.
 */
#include "movie/boxes/sample_entries.h"

#include "movie/boxes/configuration_boxes.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr BoxClass kAvcChildren[] = {
    {fourCC("avcC"), makeBox<AvcCBox>},
    {fourCC("mvcC"), makeBox<MvcCBox>},
    {fourCC("colr"), makeBox<ColrBox>},
};

constexpr BoxClass kHevcChildren[] = {{fourCC("hvcC"), makeBox<HvcCBox>}, {fourCC("colr"), makeBox<ColrBox>}};

constexpr BoxClass kMpeg4Children[] = {{fourCC("esds"), makeBox<EsdsBox>}};

}  // namespace

void SampleEntry::readEntryHead(BoxReader& in) {
  in.skip(6);
  dataReferenceIndex = in.readU16();
}

// For entries without a reader of their own: passes over the whole payload, so that even
// dataReferenceIndex keeps its initial value.
void SampleEntry::readPayload(BoxReader& in) { in.skip(size - headerLength); }

void VisualSampleEntry::readVisualFields(BoxReader& in) {
  readEntryHead(in);
  version = in.readU16();
  revision = in.readU16();
  in.skip(12);
  width = in.readU16();
  height = in.readU16();
  horizontalResolution = in.readU32();
  verticalResolution = in.readU32();
  in.skip(4);
  frameCount = in.readU16();
  const uint8_t nameLength = in.readU8();
  // The name has a fixed room of 31 bytes after its length byte. All of them are read, whatever
  // the length says, so that depth is found in its place; a length beyond the text yields the
  // whole text.
  compressorName = in.readText(31).substr(0, nameLength);
  depth = in.readU16();
  in.skip(2);
}

void AvcSampleEntry::readPayload(BoxReader& in) {
  readVisualFields(in);
  readChildren(in, {.classes = kAvcChildren});
}

void HevcSampleEntry::readPayload(BoxReader& in) {
  // Whatever code the entry was stored under, it goes by hvc1 from here on.
  type = fourCC("hvc1");
  readVisualFields(in);
  readChildren(in, {.classes = kHevcChildren});
}

void Mp4VisualSampleEntry::readPayload(BoxReader& in) {
  readVisualFields(in);
  readChildren(in, {.classes = kMpeg4Children});
}

void AudioSampleEntry::readSoundFields(BoxReader& in) {
  readEntryHead(in);
  version = in.readU16();
  revision = in.readU16();
  vendor = in.readU32();
  // Later versions lay out the rest differently. The reader stops right after the vendor, the
  // fields below keep their initial values, and PcmSampleEntry goes on from here for version 2.
  if (version > 1) return;
  channelCount = in.readU16();
  sampleSize = in.readU16();
  compressionId = in.readU16();
  packetSize = in.readU16();
  sampleRate = in.readU32();
}

void Mp4AudioSampleEntry::readPayload(BoxReader& in) {
  readSoundFields(in);
  readChildren(in, {.classes = kMpeg4Children});
}

void PcmSampleEntry::readPayload(BoxReader& in) {
  readSoundFields(in);
  // Only version 2 fills format; for the others the values read by readSoundFields apply.
  if (version == 2) {
    in.skip(16);  // Constants in the place of the older versions' fields, and the block's size.
    format.sampleRate = in.readF64();
    format.channelCount = in.readU32();
    in.skip(4);
    format.bitsPerChannel = in.readU32();
    format.flags = in.readU32();
    format.bytesPerPacket = in.readU32();
    format.framesPerPacket = in.readU32();
  }
  readChildren(in, {.classes = kMpeg4Children});
}

void Mp4SystemSampleEntry::readPayload(BoxReader& in) {
  readEntryHead(in);
  readChildren(in, {.classes = kMpeg4Children});
}

void TimecodeSampleEntry::readPayload(BoxReader& in) {
  readEntryHead(in);
  in.skip(4);
  // The braced list keeps the reads in file order. The byte skipped after it is reserved.
  format = {
      .flags = in.readU32(), .timescale = in.readU32(), .frameDuration = in.readU32(), .numberOfFrames = in.readU8()};
  in.skip(1);
  readChildren(in, {.classes = kMpeg4Children});
}

void HintSampleEntry::readHintFields(BoxReader& in) {
  readEntryHead(in);
  hintTrackVersion = in.readU16();
  highestCompatibleVersion = in.readU16();
}

void RtpHintSampleEntry::readPayload(BoxReader& in) {
  readHintFields(in);
  maxPacketSize = in.readU32();
  readChildren(in, {});
}

void MmtHintSampleEntry::readPayload(BoxReader& in) {
  readHintFields(in);
  packetId = in.readU16();
  // The two top bits are flags: 0x40 means timed samples without MFUs. parseMmtHintSample needs
  // isTimed to choose a sample's layout.
  const uint8_t bits = in.readU8();
  hasMfus = bits & 0x80;
  isTimed = bits & 0x40;
}

}  // namespace k7z
