/*
 * Reads the boxes in front of a frame's payload, which must come in a fixed order. Each QRMT box
 * starts with a word that is looked up in two tables, and the row's function stores the value in
 * the record. One reader is carried through both public functions: readFrameTags leaves it at
 * QRTH, where readPayloadLength must take it up. A failed check throws, so no half-filled record
 * gets out.
 */
#include "movie/qrix/qrix_frame.h"

#include <algorithm>
#include <span>

#include "runtime/numbers.h"

namespace k7z {
namespace {

using Info = QrixFrameInfo;

constexpr uint32_t kHeaderLength = 8;

void check(bool condition) {
  if (!condition) throw MP4StreamException();
}

// A reader of the payload of the next box. Frame boxes have no 64-bit form.
BoxReader enterBox(BoxReader& in, uint32_t type) {
  const uint32_t size = in.readU32();
  // The size counts its own header, so one below 8 would wrap in the subtraction. A QRMT with a
  // width takes at least 17 bytes: 8 of header, 4 of tag word, 1 of flag and 4 of value.
  check(in.readU32() == type && size >= kHeaderLength);
  return in.section(size - kHeaderLength);
}

BoxReader enterVersionedBox(BoxReader& in, uint32_t type) {
  BoxReader box = enterBox(in, type);
  check(box.readU32() == fourCC("0100"));
  return box;
}

template <typename T>
void readValue(BoxReader& in, T& value) {
  value = in.read<T>();
}

template <typename T, size_t N>
void readValue(BoxReader& in, std::array<T, N>& values) {
  values = in.readArray<T, N>();
}

template <size_t N>
void readValue(BoxReader& in, Info::LensCorrection<N>& correction) {
  // Braces evaluate their items from left to right, so the reads here and in the overloads below
  // follow the order in the file. As arguments of a function call they might not.
  correction = {in.readU8(), in.readArray<float, N>()};
}

void readValue(BoxReader& in, Info::CfaPattern& pattern) {
  pattern = {in.readArray<uint16_t, 2>(), in.readArray<uint8_t, 4>()};
}

void readValue(BoxReader& in, Info::Margins& margins) {
  margins = {.left = in.readU8(), .right = in.readU8(), .top = in.readU8(), .bottom = in.readU8()};
}

void readValue(BoxReader& in, Info::Levels& levels) {
  levels = {.black = in.readU16(), .grey = in.readU16(), .white = in.readU16()};
}

void readValue(BoxReader& in, Info::Gains& gains) { gains = {.red = in.readF32(), .blue = in.readF32()}; }

template <typename T>
void readValue(BoxReader& in, std::optional<T>& value) {
  // Emplacing makes the value present, then the overload for its type fills it.
  readValue(in, value.emplace());
}

// Makes a plain function for one field, as the tables need. The field's type picks the overload
// and so the number of bytes read.
template <auto kField>
void into(BoxReader& in, FrameTagRecord& record) {
  readValue(in, record.info.*kField);
}

void readExposureBias(BoxReader& in, FrameTagRecord& record) {
  // A bias of -0.67 becomes -4.02 and is kept as -4/6.
  record.info.exposureBias = {roundTo<int32_t>(in.readF32() * 6.0), 6};
}

// The field is a float but the value has 16 bits in the file, so the generic reader would not fit.
void readKelvin(BoxReader& in, FrameTagRecord& record) { record.info.kelvin = in.readU16(); }

void readHeaderTags(BoxReader& in, FrameTagRecord& record) { record.embeddedHeaderTags = in.readBytes(in.remaining()); }

template <uint64_t kSize>
void passOver(BoxReader& in, FrameTagRecord&) {
  in.skip(kSize);
}

struct FrameTag {
  uint32_t word;  // The group, then the tag, in 16 bits each.
  void (*read)(BoxReader& in, FrameTagRecord& record);
};

// A frame may lack any of these, but one that it lists must have its value.
constexpr FrameTag kValueTags[] = {
    {0x01100100, into<&Info::width>},
    {0x01100101, into<&Info::height>},
    {0x01100102, into<&Info::bitsPerSample>},
    {0x01100112, into<&Info::orientation>},
    {0x0110829A, into<&Info::exposureTime>},
    {0x0110829D, into<&Info::fNumber>},
    {0x01108832, into<&Info::exposureIndex>},
    {0x01109204, readExposureBias},
    {0x0110920A, into<&Info::focalLength>},
    {0x0110A302, into<&Info::cfaPattern>},
    {0x01900005, into<&Info::lensDistortion>},
    {0x01900006, into<&Info::tag06Values>},
    {0x01900008, into<&Info::lensCenter>},
    {0x01900009, into<&Info::nativeGains>},
    {0x0190000B, into<&Info::margins>},
    {0x0190000D, into<&Info::tag0DValue>},
    {0x01900010, readKelvin},
    {0x01900011, into<&Info::levels>},
    {0x01900012, into<&Info::cameraToXyz>},
};

// These may be listed without one.
constexpr FrameTag kOptionalTags[] = {
    {0x01900007, passOver<25>},
    {0x02000001, passOver<0>},
    {0x0200523D, readHeaderTags},
};

const FrameTag* findTag(std::span<const FrameTag> tags, uint32_t word) {
  const auto tag = std::ranges::find(tags, word, &FrameTag::word);
  return tag == tags.end() ? nullptr : &*tag;
}

bool readIsRecorded(BoxReader& qrmt) { return qrmt.readU8() == 0; }

void readTag(BoxReader& qrmt, FrameTagRecord& record) {
  const uint32_t word = qrmt.readU32();
  if (const FrameTag* tag = findTag(kValueTags, word)) {
    // For these, a value marked as not recorded is an error. An optional tag is then ignored, as
    // is a word in neither table.
    check(readIsRecorded(qrmt));
    tag->read(qrmt, record);
  } else if (const FrameTag* optional = findTag(kOptionalTags, word); optional && readIsRecorded(qrmt)) {
    optional->read(qrmt, record);
  }
}

}  // namespace

FrameTagRecord readFrameTags(BoxReader& in) {
  const uint64_t start = in.tell();
  in.skip(4);  // The size of QRIX bounds nothing.
  check(in.readU32() == fourCC("QRIX"));
  enterVersionedBox(in, fourCC("QRFM")).skipRest();

  FrameTagRecord record;
  BoxReader qrfh = enterBox(in, fourCC("QRFH"));
  enterVersionedBox(qrfh, fourCC("QRHM")).skipRest();
  // A value tag that comes twice keeps its last value.
  while (qrfh.remaining() > 0) {
    BoxReader qrmt = enterBox(qrfh, fourCC("QRMT"));
    readTag(qrmt, record);
    qrmt.skipRest();
  }
  record.frameHeaderSize = in.tell() - start;
  return record;
}

uint32_t readPayloadLength(BoxReader& in) {
  BoxReader qrth = enterBox(in, fourCC("QRTH"));
  BoxReader qrti = enterVersionedBox(qrth, fourCC("QRTI"));
  const uint32_t length = qrti.readU32();
  qrti.skipRest();
  // QRTA must be there, but its content is not looked at.
  enterBox(qrth, fourCC("QRTA"));
  qrth.skipRest();
  return length;
}

}  // namespace k7z
