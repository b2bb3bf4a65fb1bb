#include "decode/write/file_writer.h"

#include <algorithm>
#include <charconv>

#include "container/format/clip_header_atom.h"
#include "container/format/k7z_format.h"
#include "container/write/parameter_block.h"
#include "runtime/file_io.h"

namespace k7z {
namespace {

// Where a header states three digits: in an item or, failing that, in its file name, such as A001_C002_0507XY_001.K7Z.
struct NumberPlace {
  int itemId;
  size_t inName;
};
constexpr NumberPlace kReelNumber{26, 1};
constexpr NumberPlace kClipNumber{27, 6};

// 1 if the header states none that is valid.
int32_t numberInHeader(ByteSpan atom, NumberPlace place) {
  K7ZAtomCursor cursor{AtomSource(atom)};
  const std::optional<ClipHeaderAtom> header = ClipHeaderAtom::read(cursor);
  if (!header) return 1;
  std::string_view digits;
  if (header->version() >= kVersion5)
    digits = itemText(atom.subspan(kAtomHeadSize + header->tagBlockOffset), place.itemId);
  if (digits.empty() && header->fileName.size() > place.inName)
    digits = std::string_view(header->fileName).substr(place.inName, 3);

  int32_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return isReelOrClipNumber(number) ? number : 1;
}

}  // namespace

std::unique_ptr<ClipFileWriter> createFileWriter(const std::string& folder, ByteSpan headerBlock, bool withAudio) {
  const ByteSpan header = headerBlock.first(std::min<size_t>(headerBlock.size(), kAtomAlignment));
  std::unique_ptr<ClipFileWriter> writer;
  // The first frame makes the first file, and a full segment the next.
  ClipFileWriter::create(writer, {.folder = pathToKeep(folder),
                                  .reelNumber = numberInHeader(header, kReelNumber),
                                  .clipNumber = numberInHeader(header, kClipNumber),
                                  .headerAtom = header,
                                  .withAudio = withAudio,
                                  .pixelMapAtom = headerBlock.subspan(header.size())});
  return writer;
}

}  // namespace k7z
