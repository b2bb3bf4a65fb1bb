/*
 * Reads the boxes from a track's media down to its sample tables, along with edit lists and data
 * references. Containers choose the class of each child from the tables below, while the other
 * boxes read their fields in file order. MinfBox also derives the track's media kind from the
 * header box among its children, which TrakBox later copies.
 */
#include "movie/boxes/media_boxes.h"

#include <algorithm>
#include <utility>

#include "movie/boxes/sample_tables.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr BoxClass kEdtsChildren[] = {{fourCC("elst"), makeBox<ElstBox>}};

constexpr BoxClass kMdiaChildren[] = {
    {fourCC("mdhd"), makeBox<MdhdBox>},
    {fourCC("hdlr"), makeBox<HdlrBox>},
    {fourCC("minf"), makeBox<MinfBox>},
};

// The handler box is listed here as well as under mdia, since QuickTime files carry a second one
// in minf.
constexpr BoxClass kMinfChildren[] = {
    {fourCC("vmhd"), makeBox<VmhdBox>}, {fourCC("smhd"), makeBox<SmhdBox>}, {fourCC("hmhd"), makeBox<HmhdBox>},
    {fourCC("nmhd"), makeBox<NmhdBox>}, {fourCC("dinf"), makeBox<DinfBox>}, {fourCC("stbl"), makeBox<StblBox>},
    {fourCC("hdlr"), makeBox<HdlrBox>},
};

constexpr BoxClass kDinfChildren[] = {{fourCC("dref"), makeBox<DrefBox>}};

constexpr BoxClass kDrefChildren[] = {
    {fourCC("url "), makeBox<UrlBox>},
    {fourCC("urn "), makeBox<UrnBox>},
    {fourCC("alis"), makeBox<AlisBox>},
};

constexpr std::pair<uint32_t, MediaKind> kMediaHeaderKinds[] = {
    {fourCC("vmhd"), MEDIA_KIND_VIDEO},
    {fourCC("smhd"), MEDIA_KIND_SOUND},
    {fourCC("hmhd"), MEDIA_KIND_HINT},
    {fourCC("nmhd"), MEDIA_KIND_NULL},
};

}  // namespace

// The movie header and the media header share this start. Version 1 widens the times and the
// duration to 64 bits, but the timescale keeps 32. The reads rely on the left-to-right order of a
// braced list.
MediaTimes readMediaTimes(BoxReader& in, uint8_t version) {
  const bool wide = version == 1;
  return {.creationTime = in.readU32Or64(wide),
          .modificationTime = in.readU32Or64(wide),
          .timescale = in.readU32(),
          .duration = in.readU32Or64(wide)};
}

void ElstBox::readFields(BoxReader& in) {
  const bool wide = version == 1;
  // An entry takes 8 + 8 + 4 = 20 bytes when wide and 4 + 4 + 4 = 12 otherwise. This size must
  // match what the lambda reads.
  entries = in.readTable(wide ? 20 : 12, [&] {
    return Edit{in.readU32Or64(wide), in.readU32Or64(wide), in.readU32()};
  });
}

void EdtsBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kEdtsChildren}); }

void MdhdBox::readFields(BoxReader& in) {
  times = readMediaTimes(in, version);
  language = in.readLanguage();
  quality = in.readU16();
}

void HdlrBox::readFields(BoxReader& in) {
  in.skip(4);
  handlerType = in.readU32();
  in.skip(12);
  name = in.readBytes(in.remaining());
}

void VmhdBox::readFields(BoxReader& in) {
  graphicsMode = in.readU16();
  color = in.readArray<uint16_t, 3>();
}

void SmhdBox::readFields(BoxReader& in) {
  balance = in.readU16();
  in.skip(2);
}

void HmhdBox::readFields(BoxReader& in) {
  maxPduSize = in.readU16();
  averagePduSize = in.readU16();
  maxBitRate = in.readU32();
  averageBitRate = in.readU32();
  in.skip(4);
}

void UrlBox::readFields(BoxReader& in) { location = in.readText(in.remaining()); }

void UrnBox::readFields(BoxReader& in) {
  const auto texts = in.view(in.remaining());
  // The payload holds two zero-terminated strings in a row: the bytes "a", 0, "b", 0 give the name
  // "a" and the location "b". Without any zero the name takes all bytes and the location stays
  // empty; a missing second zero just ends the location with the payload.
  const auto nameEnd = std::find(texts.begin(), texts.end(), 0);
  name.assign(texts.begin(), nameEnd);
  if (nameEnd != texts.end()) location.assign(nameEnd + 1, std::find(nameEnd + 1, texts.end(), 0));
}

void AlisBox::readFields(BoxReader& in) { aliasData = in.readText(in.remaining()); }

void DrefBox::readFields(BoxReader& in) {
  const uint32_t count = in.readU32();
  // The stored count caps the children read. Entries of other types still become children, as
  // plain DataEntryBox objects.
  readChildren(in, {.classes = kDrefChildren, .unlisted = makeBox<DataEntryBox>, .limit = count});
}

void DinfBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kDinfChildren}); }

void MinfBox::readPayload(BoxReader& in) {
  readChildren(in, {.classes = kMinfChildren});
  // This needs the children, so it must follow readChildren. If several media headers are present,
  // the last one wins; with none, kind stays MEDIA_KIND_NONE.
  for (const auto& child : children) {
    for (const auto& [headerType, headerKind] : kMediaHeaderKinds) {
      if (child->type == headerType) kind = headerKind;
    }
  }
}

void MdiaBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kMdiaChildren}); }

}  // namespace k7z
