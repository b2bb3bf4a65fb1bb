/*
 * Reads the MPEG media transport boxes and hint samples. A sample starts with a sequence number,
 * followed by either the timed fields with a nested MuliBox or just an item ID. Damage is reported
 * by exception inside and turned into an empty result by parseMmtHintSample.
 */
#include "movie/boxes/mmt_boxes.h"

namespace k7z {
namespace {

void readTimedFields(MmtHintSample& sample, BoxReader& in) {
  sample.trackReferenceIndex = in.read<int8_t>();
  sample.movieFragmentSequenceNumber = in.readU32();
  sample.sampleNumber = in.readU32();
  sample.priority = in.readU8();
  sample.dependencyCounter = in.readU8();
  sample.offset = in.readU32();
  sample.length = in.readU32();

  // Measured before the header is read, because a box's size includes its header.
  const uint64_t room = in.remaining();
  const std::optional<BoxHeader> header = readBoxHeader(in.file());
  sample.multiLayerInfo = std::make_unique<MuliBox>();
  if (!header || header->size > room || !sample.multiLayerInfo->parse(*header, in.file())) throw MP4StreamException();
}

}  // namespace

void MmpuBox::readFields(BoxReader& in) {
  isComplete = in.readU8() & 1;
  sequenceNumber = in.readU32();
  assetIdScheme = in.readU32();
  assetId = in.readBytes(in.readU32());
}

void MuliBox::readPayload(BoxReader& in) {
  in.skip(1);
  // Six bits of layer, three of temporal layer and seven unused: 0x0480 gives layerId 1 and
  // temporalId 1.
  const uint16_t ids = in.readU16();
  layerId = static_cast<uint8_t>(ids >> 10);
  temporalId = ids >> 7 & 7;
}

std::optional<MmtHintSample> parseMmtHintSample(BoxReader in, bool isTimed) {
  try {
    MmtHintSample sample;
    sample.sequenceNumber = in.readU32();
    sample.isTimed = isTimed;
    if (isTimed) {
      readTimedFields(sample, in);
    } else {
      sample.itemId = in.readU16();
    }
    return sample;
  } catch (const MP4StreamException&) {
    return std::nullopt;
  }
}

}  // namespace k7z
