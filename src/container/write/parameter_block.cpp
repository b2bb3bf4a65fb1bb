/*
 * Edits and searches blocks of tagged items, each a 16-bit length and a 16-bit tag, both
 * big-endian, before the value. One walk over the items serves all of it. Names and timecodes are
 * overwritten in place, while new colour values need a new block, since items come and go. Some
 * items are matched by their whole tag, others only by the id in its low bits.
 */
#include "container/write/parameter_block.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <utility>

#include "color/camera/sensor_info.h"
#include "container/format/field_writer.h"

namespace k7z {
namespace {

constexpr size_t kItemHeadSize = 4;
// The upper five bits are ignored when an item is sought by id: 0x1096 has the id 150.
constexpr uint16_t kItemIdMask = 0x7FF;

constexpr uint16_t kFilterNameTag = 0x1096;
constexpr uint16_t kCalibrationTag = 0x208B;
constexpr uint16_t kNativeIsoTag = 0x4084;
constexpr uint16_t kColorScienceTag = 0x408F;
constexpr uint16_t kSensorCodeTag = 0x5043;
constexpr uint16_t kFilterIndexTag = 0x6048;

// Calls visit(tag, value) for each item, up to the first that does not fit.
template <class Byte, class Visit>
void forEachItem(std::span<Byte> block, Visit visit) {
  while (block.size() >= kItemHeadSize) {
    const size_t length = readBigEndian16(block.data());
    // The length counts the 4 bytes of the head, so 4 means an empty value. A length of 0 would
    // keep the walk in place for ever.
    if (length < kItemHeadSize || length > block.size()) return;
    visit(readBigEndian16(&block[2]), block.first(length).subspan(kItemHeadSize));
    block = block.subspan(length);
  }
}

// A text longer than the value is cut, and a shorter one is followed by zeros: 11 characters in 12
// bytes leave one 0.
void putText(MutableByteSpan value, std::string_view text) {
  std::ranges::fill(value, 0);
  std::ranges::copy(text.substr(0, value.size()), value.begin());
}

// Answers the new item's value, to be filled.
MutableByteSpan appendItem(std::vector<uint8_t>& block, uint16_t tag, size_t valueSize) {
  const size_t length = kItemHeadSize + valueSize;
  // This may move the block's bytes, so a value must be filled before the next item is appended.
  block.resize(block.size() + length);
  return FieldWriter(MutableByteSpan(block).last(length)).u16(length).u16(tag).rest();
}

}  // namespace

std::string segmentFileName(const ClipName& name, uint32_t segmentNumber) {
  char ending[24];
  // Padded to three digits, so 7 gives _007.
  std::snprintf(ending, sizeof ending, "_%03u.K7Z", segmentNumber);
  return name.text() + ending;
}

void patchHeaderNames(MutableByteSpan block, const ClipName& name, uint32_t segmentNumber) {
  // The date suffix must have at least 4 characters, or substr throws; of 0507XY it leaves XY.
  const std::pair<int, std::string> texts[] = {
      {25, {name.cameraLetter()}},           {26, name.reelText()},
      {27, name.clipNumberText()},           {81, {name.positionLetter()}},
      {82, name.dateSuffixText().substr(4)}, {86, segmentFileName(name, segmentNumber)},
  };
  forEachItem(block, [&](uint16_t tag, MutableByteSpan value) {
    for (const auto& [id, text] : texts)
      if ((tag & kItemIdMask) == id && value.size() == text.size()) putText(value, text);
  });
}

void patchTimecodes(MutableByteSpan block, std::string_view absolute, std::string_view edge) {
  forEachItem(block, [&](uint16_t tag, MutableByteSpan value) {
    const int id = tag & kItemIdMask;
    // Two ids stand for each timecode. Other items get an empty text and so are left alone.
    const std::string_view text = id == 0 || id == 173 ? edge : id == 1 || id == 174 ? absolute : "";
    if (!text.empty() && (value.size() == 11 || value.size() == 12)) putText(value, text);
  });
}

std::vector<uint8_t> rewriteHeaderTags(ByteSpan block, const ColorScienceSet& set) {
  constexpr uint16_t kReplaced[] = {kFilterNameTag, kCalibrationTag, kNativeIsoTag, kColorScienceTag, kFilterIndexTag};
  std::vector<uint8_t> out;
  // Kept items stay in their order, and the new ones follow them. Whatever comes after an item
  // that does not fit is not carried over.
  forEachItem(block, [&](uint16_t tag, ByteSpan value) {
    if (std::ranges::count(kReplaced, tag) == 0) FieldWriter(appendItem(out, tag, value.size())).bytes(value);
  });

  FieldWriter(appendItem(out, kFilterIndexTag, 4)).u32(set.filterIndex);
  FieldWriter(appendItem(out, kNativeIsoTag, 2)).u16(set.nativeIso);
  FieldWriter(appendItem(out, kColorScienceTag, 2)).u16(set.colorScienceCode);
  FieldWriter calibration(appendItem(out, kCalibrationTag, sizeof(ColorCalibrationValues)));
  // Each float is written by its bit pattern, as a 32-bit field.
  for (const float value : std::bit_cast<ColorCalibrationValues>(set.calibration))
    calibration.u32(std::bit_cast<uint32_t>(value));
  // A filter without a name gets no name item, and the old one is already gone.
  if (const char* name = olpfName(set.filterIndex))
    putText(appendItem(out, kFilterNameTag, std::string_view(name).size()), name);
  return out;
}

bool namesMonochromeSensor(ByteSpan block) {
  bool monochrome = false;
  forEachItem(block, [&](uint16_t tag, ByteSpan value) {
    // One matching item is enough, whatever the others say.
    monochrome |= tag == kSensorCodeTag && value.size() == 1 && isMonochromeSensor(value[0]);
  });
  return monochrome;
}

std::string_view itemText(ByteSpan block, int id) {
  std::string_view text;
  forEachItem(block, [&](uint16_t tag, ByteSpan value) {
    // If an id occurs twice, the last item wins. The view is valid only as long as the block's
    // bytes.
    if ((tag & kItemIdMask) == id) text = {reinterpret_cast<const char*>(value.data()), value.size()};
  });
  return text;
}

}  // namespace k7z
