#include "movie/boxes/configuration_boxes.h"

#include <optional>

#include "runtime/numbers.h"

namespace k7z {
namespace {

template <typename T>
T& addMarker(Box& parent, const BoxHeader& extent) {
  auto& marker = static_cast<T&>(*parent.children.emplace_back(makeBox<T>()));
  static_cast<BoxHeader&>(marker) = extent;
  return marker;
}

// Without `unitType`, each unit's first byte tells it.
void readParameterSets(Box& record, BoxReader& in, unsigned count, std::optional<uint8_t> unitType = {}) {
  constexpr uint16_t kLengthFieldSize = 2;
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t start = in.tell();
    const auto unit = in.view(in.readU16());
    auto& marker = addMarker<NalBox>(record, {start, unit.size() + kLengthFieldSize, fourCC("NAL "), kLengthFieldSize});
    if (!unit.empty()) marker.nalUnitType = unitType.value_or(unit[0] & 0x1F);
  }
}

// The part that the AVC and MVC records share. Answers the NAL length size.
uint8_t readAvcParameterSets(Box& record, BoxReader& in, uint8_t sequenceCountMask) {
  const uint8_t nalLengthSize = (in.readU8() & 3) + 1;
  readParameterSets(record, in, in.readU8() & sequenceCountMask);
  readParameterSets(record, in, in.readU8());
  return nalLengthSize;
}

// Passes over a descriptor's tag and answers its size, which is stored seven bits to the byte.
uint32_t readDescriptorHead(BoxReader& in) {
  in.skip(1);
  uint32_t size = 0;
  uint8_t byte = 0;
  do {
    byte = in.readU8();
    size = size << 7 | (byte & 0x7F);
  } while (byte & 0x80);
  return size;
}

}  // namespace

void AvcCBox::readPayload(BoxReader& in) {
  configurationVersion = in.readU8();
  profileIndication = in.readU8();
  profileCompatibility = in.readU8();
  levelIndication = in.readU8();
  nalLengthSize = readAvcParameterSets(*this, in, 0x1F);
}

void MvcCBox::readPayload(BoxReader& in) {
  in.skip(4);
  nalLengthSize = readAvcParameterSets(*this, in, 0x7F);
}

void HvcCBox::readPayload(BoxReader& in) {
  configurationVersion = in.readU8();
  const uint8_t profile = in.readU8();
  profileSpace = profile >> 6;
  tierFlag = profile >> 5 & 1;
  profileIdc = profile & 0x1F;
  profileCompatibilityFlags = in.readU32();
  constraintIndicatorFlags = uint64_t{in.readU16()} << 32;
  constraintIndicatorFlags |= in.readU32();
  levelIdc = in.readU8();
  minSpatialSegmentationIdc = in.readU16() & 0x0FFF;
  parallelismType = in.readU8() & 3;
  chromaFormat = in.readU8() & 3;
  lumaBitDepthMinus8 = in.readU8() & 7;
  chromaBitDepthMinus8 = in.readU8() & 7;
  averageFrameRate = in.readU16();
  const uint8_t timing = in.readU8();
  constantFrameRate = timing >> 6;
  temporalLayerCount = timing >> 3 & 7;
  temporalIdNested = timing & 4;
  nalLengthSize = (timing & 3) + 1;

  for (unsigned arrays = in.readU8(); arrays > 0; --arrays) {
    const uint8_t unitType = in.readU8() & 0x3F;
    readParameterSets(*this, in, in.readU16(), unitType);
  }
}

// The three descriptors are taken in their usual order, whatever their tags say.
void EsdsBox::readFields(BoxReader& in) {
  readDescriptorHead(in);
  in.skip(2);  // Stream ID.
  const uint8_t present = in.readU8();
  if (present & 0x80) in.skip(2);            // The stream that this one depends on.
  if (present & 0x40) in.skip(in.readU8());  // URL.
  if (present & 0x20) in.skip(2);            // Clock reference stream.

  readDescriptorHead(in);
  objectTypeIndication = in.readU8();
  streamType = in.readU8() >> 2;
  in.skip(3);  // Buffer size.
  maxBitRate = in.readU32();
  averageBitRate = in.readU32();

  decoderSpecificInfo = in.readBytes(readDescriptorHead(in));
}

void ColrBox::readPayload(BoxReader& in) {
  colorType = in.readU32();
  if (colorType == fourCC("nclx") || colorType == fourCC("nclc")) {
    colorPrimaries = in.readU16();
    transferCharacteristics = in.readU16();
    matrixCoefficients = in.readU16();
    if (colorType == fourCC("nclx")) fullRange = in.readU8() & 0x80;
  } else if (colorType == fourCC("rICC") || colorType == fourCC("prof")) {
    auto& profile = addMarker<IccProfileBox>(*this, {in.tell(), in.remaining(), fourCC("ICC "), 0});
    if (in.remaining() >= 4) profile.size = in.readU32();  // A profile starts with its own size.
  }
}

}  // namespace k7z
