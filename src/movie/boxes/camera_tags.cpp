/*
 * Reads a run of entries, each a head of four 16-bit numbers followed by its values, into a list.
 * The head's data type and count fix how many bytes the values take, while group and tag choose
 * the function that interprets them. Each value is read through a section of its own, and the next
 * entry starts at that section's end, whatever the function consumed. A value that cannot be read
 * costs only itself, but a bad head or length ends the list.
 */
#include "movie/boxes/camera_tags.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace k7z {
namespace {

constexpr uint64_t kEntryHeadSize = 8;
// Bytes per value, indexed by data type: type 5 with a count of 3 takes 24 bytes.
constexpr uint8_t kTagTypeSizeTable[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8};

// Each reader is given the entry's values, and nothing else, and its count.
using ValueReader = PctgValue (*)(BoxReader& in, uint16_t count);

PctgValue readText(BoxReader& in, uint16_t) { return in.readText(in.remaining()); }

PctgValue readBlock(BoxReader& in, uint16_t) { return in.readBytes(in.remaining()); }

template <typename T>
PctgValue readNumbers(BoxReader& in, uint16_t count) {
  // The count comes from the head but the width from T, so a narrower declared type fails. Two
  // values of type 3 fill 4 bytes, room for one uint32_t, and the entry ends up without a value.
  return in.readEntries(count, sizeof(T), [&] { return in.read<T>(); });
}

template <typename T>
Fraction<T> readFraction(BoxReader& in) {
  return {in.read<T>(), in.read<T>()};
}

template <typename T>
PctgValue readFractions(BoxReader& in, uint16_t count) {
  return in.readEntries(count, 2 * sizeof(T), [&] { return readFraction<T>(in); });
}

PctgValue readRecordTable(BoxReader& in, uint16_t) {
  constexpr uint64_t kRecordSize = 18;
  constexpr uint64_t kRecordCount = 10;
  // The count is ignored and whole records are taken from the bytes present, ten at most: 40 bytes
  // give two records and leave 4 unread.
  return in.readEntries(std::min(kRecordCount, in.remaining() / kRecordSize), kRecordSize, [&] {
    return CalibrationRecord{in.readU16(), readFraction<uint32_t>(in), readFraction<uint32_t>(in)};
  });
}

PctgValue readMarkedList(BoxReader& in, uint16_t) {
  constexpr uint32_t kMarker = 0x01000000;
  // The length test guards the read, so a shorter value gives an empty list instead of an
  // exception. The marker is consumed here, so 20 bytes yield four numbers.
  const bool marked = in.remaining() >= 4 && in.readU32() == kMarker;
  return in.readEntries(marked ? in.remaining() / 4 : 0, 4, [&] { return in.readU32(); });
}

struct KnownTags {
  uint16_t group;
  ValueReader read;
  std::array<uint16_t, 16> tags;  // 0 is no tag.
};

// A group has one row for each reader it needs, and the first match wins. A row holds at most 16
// tags; further ones need another row with the same reader.
constexpr KnownTags kKnownTags[] = {
    {0x0000, readText, {0x0001, 0x0002, 0x0003, 0x0011, 0x0012, 0x0019, 0x1002}},
    {0x0000, readNumbers<uint32_t>, {0x0013, 0x0014, 0x0015, 0x1011, 0x1012, 0x1021}},
    {0x0000, readFractions<uint32_t>, {0x0016, 0x0017}},
    {0x0000,
     readNumbers<uint16_t>,
     {0x0018, 0x0021, 0x0022, 0x0023, 0x0024, 0x0026, 0x0031, 0x0032, 0x0033, 0x0034, 0x0101, 0x0102, 0x1013, 0x1014,
      0x1016, 0x1017}},
    {0x0000, readNumbers<int16_t>, {0x1001}},
    {0x0000, readRecordTable, {0x1018}},
    {0x0000, readMarkedList, {0x101E}},
    {0x0000, readBlock, {0x523D}},
    {0x0110, readFractions<uint32_t>, {0x829A, 0x829D, 0x920A, 0xA432}},
    {0x0110, readNumbers<uint16_t>, {0x8822, 0x9207}},
    {0x0110, readText, {0xA431, 0xA433, 0xA434, 0xA435}},
    {0x0200,
     readNumbers<uint8_t>,
     {0x0001, 0x001F, 0x0023, 0x0024, 0x002B, 0x0042, 0x0047, 0x0055, 0x0083, 0x0098, 0x00B6, 0x00C0}},
    {0x0200, readText, {0x0005}},
    {0x0200, readNumbers<uint16_t>, {0x001B, 0x002A, 0x00B1}},
    {0x0200, readFractions<int32_t>, {0x003F}},
    {0x0200, readFractions<uint32_t>, {0x0084}},
    {0x0200, readNumbers<uint32_t>, {0x00A7}},
};

PctgValue readValue(const PctgEntry& entry, BoxReader& in) {
  // Unused places in a row are 0, so tag 0 has to be ruled out or it would match them.
  const auto known = std::ranges::find_if(kKnownTags, [&](const KnownTags& row) {
    return row.group == entry.group && entry.tag != 0 && std::ranges::count(row.tags, entry.tag) > 0;
  });
  if (known == std::end(kKnownTags)) return {};
  // Caught here so that the entry itself stays in the list and reading goes on behind it.
  try {
    return known->read(in, entry.count);
  } catch (const MP4StreamException&) {
    return {};
  }
}

}  // namespace

std::vector<PctgEntry> readCameraTags(BoxReader& in) {
  std::vector<PctgEntry> entries;
  try {
    while (in.remaining() >= kEntryHeadSize) {
      PctgEntry entry{in.readU16(), in.readU16(), in.readU16(), in.readU16(), {}};
      // Without a known size per value the start of the next entry cannot be found. The test must
      // also precede the table lookup below.
      if (entry.dataType >= std::size(kTagTypeSizeTable)) break;
      // Throws if the values would pass the container's end, and that entry is then left out.
      BoxReader values = in.section(entry.count * kTagTypeSizeTable[entry.dataType]);
      entry.value = readValue(entry, values);
      // Moves the shared position to the end of the values, also after a reader that stopped early
      // or failed.
      values.skipRest();
      entries.push_back(std::move(entry));
    }
  } catch (const MP4StreamException&) {
    // The entries before the damage are good.
  }
  return entries;
}

}  // namespace k7z
