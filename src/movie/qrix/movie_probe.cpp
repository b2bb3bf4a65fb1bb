/*
 * Walks the boxes at the start of a movie and looks each type up in a table, which says whether to
 * pass over the box, go into it or jump to the first frame. There is no stack of open boxes:
 * entering one merely moves on to its payload, and its last child is followed by its next sibling.
 * Some rows also have a check, whose verdict ends the walk or is remembered until the boxes run
 * out. A type that the table lacks ends it with CLIP_KIND_NONE.
 */
#include "movie/qrix/movie_probe.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "runtime/atom_cursor.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint64_t kFirstFrameOffset = 4096;

enum class Action { kSkip, kEnter, kJumpToFirstFrame };

struct Verdict {
  ClipKind kind;
  bool final;  // Otherwise it stands only if the boxes run out.
};
constexpr Verdict kRefused{CLIP_KIND_NONE, true};

// The word at `offset` in the current box's payload, provided that the whole box is there.
std::optional<uint32_t> payloadWord(const IsoBoxCursor& box, size_t offset) {
  std::optional<ByteBuffer> payload = box.readPayload();
  if (!payload || box.itemSize() < box.statedSize() || payload->length() < offset + 4) return std::nullopt;
  payload->skip(offset);
  return payload->readUInt32();
}

// An incomplete box yields no word, which differs from the brand too, so it is refused. A match
// decides nothing yet and lets the walk go on.
Verdict checkBrand(const IsoBoxCursor& box) { return {CLIP_KIND_NONE, payloadWord(box, 0) != fourCC("pevr")}; }

Verdict checkSampleEntry(const IsoBoxCursor& box) {
  // In an stsd box the version and flags, the entry count and the first entry's size take 4 bytes
  // each, so that entry's type is at 12.
  const std::optional<uint32_t> type = payloadWord(box, 12);
  if (type == fourCC("QRIX")) return {CLIP_KIND_QRIX_MOVIE, true};
  return type == fourCC("PK7Z") ? Verdict{CLIP_KIND_K7Z_MOVIE, true} : kRefused;
}

// Only the frames of a K7Z movie carry header items.
Verdict checkTag(const IsoBoxCursor& box) {
  return payloadWord(box, 0) == 0x0200523Du ? Verdict{CLIP_KIND_K7Z_MOVIE, true} : Verdict{CLIP_KIND_QRIX_MOVIE, false};
}

// The tags come before QRTH, so a walk that gets here has met no header items.
Verdict checkTile(const IsoBoxCursor&) { return {CLIP_KIND_QRIX_MOVIE, true}; }

struct ProbeRow {
  uint32_t type;
  Action action;
  Verdict (*check)(const IsoBoxCursor&) = nullptr;
};

constexpr ProbeRow kMovProbeTable[] = {
    {fourCC("ftyp"), Action::kSkip, checkBrand},
    {fourCC("moov"), Action::kEnter},
    {fourCC("mvhd"), Action::kSkip},
    {fourCC("trak"), Action::kEnter},
    {fourCC("tkhd"), Action::kSkip},
    {fourCC("edts"), Action::kSkip},
    {fourCC("mdia"), Action::kEnter},
    {fourCC("mdhd"), Action::kSkip},
    {fourCC("hdlr"), Action::kSkip},
    {fourCC("minf"), Action::kEnter},
    {fourCC("vmhd"), Action::kSkip},
    {fourCC("dinf"), Action::kSkip},
    {fourCC("stbl"), Action::kEnter},
    {fourCC("stsd"), Action::kSkip, checkSampleEntry},
    {fourCC("mdat"), Action::kJumpToFirstFrame},
    {fourCC("QRIX"), Action::kEnter},
    {fourCC("QRFM"), Action::kSkip},
    {fourCC("QRFH"), Action::kEnter},
    {fourCC("QRHM"), Action::kSkip},
    {fourCC("QRMT"), Action::kSkip, checkTag},
    {fourCC("QRTH"), Action::kSkip, checkTile},
};

}  // namespace

ClipKind probeMovKind(std::span<const uint8_t> start) {
  IsoBoxCursor box{AtomSource(start)};
  ClipKind remembered = CLIP_KIND_NONE;
  bool jumped = false;
  for (uint64_t position = 0; box.readAtomAt(position, true);) {
    const auto row = std::ranges::find(kMovProbeTable, box.currentType(), &ProbeRow::type);
    if (row == std::end(kMovProbeTable)) return CLIP_KIND_NONE;
    if (row->check) {
      const Verdict verdict = row->check(box);
      if (verdict.final) return verdict.kind;
      remembered = std::max(remembered, verdict.kind);
    }

    if (row->action == Action::kSkip) {
      position = box.nextPosition();
    } else if (row->action == Action::kEnter) {
      position = box.payloadPosition();
    } else if (!jumped) {
      // The jump may lead backwards, to before this mdat. Without the flag the walk could then
      // meet the same box again and go round for ever.
      jumped = true;
      position = start.size() >= kFirstFrameOffset ? kFirstFrameOffset : box.payloadPosition();
    } else {
      break;
    }
  }
  return remembered;
}

}  // namespace k7z
