/*
 * Builds the box tree by recursion: a header is checked, a reader is bounded by the box's end, and
 * the virtual `readPayload` takes what it needs, often by reading children one level deeper. One
 * file position is shared throughout, so the loop moves to a child's declared end however much of
 * it was read. Damage travels as an exception inside a payload, becomes false in `parse`, and is
 * then handled by the parent's rules.
 */
#include "movie/boxes/box.h"

#include <algorithm>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint16_t kShortHeaderLength = 8;
constexpr uint16_t kLongHeaderLength = 16;

bool isPrintable(uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const uint8_t letter = static_cast<uint8_t>(type >> shift);
    if (letter < 0x20 || letter > 0x7E) return false;
  }
  return true;
}

BoxHeader readHeaderFields(BoxReader in) {
  // Braced initializers run from left to right, so the offset is taken before the reads move the
  // position.
  BoxHeader header{.offset = in.tell(), .size = in.readU32(), .type = in.readU32(), .headerLength = kShortHeaderLength};
  if (header.size == 1) {
    header.size = in.readU64();
    header.headerLength = kLongHeaderLength;
  }
  return header;
}

}  // namespace

std::optional<BoxHeader> readBoxHeader(WindowedFileSource& file) {
  const uint64_t start = file.tell();
  try {
    const BoxHeader header = readHeaderFields({file, file.fileLength()});
    // The last test catches a sum that wraps: offset 16 with size 2^64 - 8 would end at 8.
    if (isPrintable(header.type) && header.size >= header.headerLength && header.end() > start) return header;
  } catch (const MP4StreamException&) {
    // The file ends inside the header.
  }
  file.seek(start);
  return std::nullopt;
}

bool Box::parse(const BoxHeader& header, WindowedFileSource& file, unsigned depth) {
  // Comes first, since `end()` and the payload readers use the copied fields.
  static_cast<BoxHeader&>(*this) = header;
  BoxReader in(file, end(), depth);
  try {
    readPayload(in);
    return true;
  } catch (const MP4StreamException&) {
    return false;
  }
}

void Box::readPayload(BoxReader& in) {
  if (type != fourCC("free") && type != fourCC("skip")) readChildren(in, {.mustFit = true});
}

// The position only ever moves on, also when a child passes its parent's end. So no byte is parsed twice, whatever
// the sizes say.
void Box::readChildren(BoxReader& in, const ChildRules& rules) {
  // A box at depth 31 keeps its own fields but gets no children.
  if (in.depth() + 1 >= kMaxDepth) return;
  while (in.remaining() >= kShortHeaderLength && children.size() < rules.limit) {
    // Measured before the header is read, because the declared size includes the header.
    const uint64_t room = in.remaining();
    const std::optional<BoxHeader> header = readBoxHeader(in.file());
    if (!header) return;
    if (rules.mustFit && header->size > room) {
      in.file().seek(header->offset);
      return;
    }

    const auto row = std::ranges::find(rules.classes, header->type, &BoxClass::type);
    const bool listed = row != rules.classes.end();
    std::unique_ptr<Box> child = listed ? row->create() : rules.unlisted();
    if (!child->parse(*header, in.file(), in.depth() + 1)) {
      // A failed unlisted child fails this box too, and the exception may climb further. Under
      // kKeepAndGoOn a damaged listed child is kept with the fields it had read.
      if (!listed || rules.onDamage == OnDamagedChild::kFail) throw MP4StreamException();
      if (rules.onDamage == OnDamagedChild::kStopReading) return;
    }
    in.file().skipTo(header->end());
    children.push_back(std::move(child));
  }
}

void FullBox::readPayload(BoxReader& in) {
  // Both are set before `readFields`, so an override can choose its layout by them.
  version = in.readU8();
  flags = in.readU24();
  readFields(in);
}

}  // namespace k7z
