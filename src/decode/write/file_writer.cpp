#include "decode/write/file_writer.h"

#include <algorithm>
#include <charconv>

#include "container/format/clip_header_atom.h"
#include "container/format/k7z_format.h"
#include "container/write/parameter_block.h"

namespace k7z {
namespace {

// The number in a header item or, failing that, at a place in the recorded file name; or else 1.
int32_t numberInHeader(ByteSpan atom, int itemId, size_t placeInName) {
  K7ZAtomCursor cursor{AtomSource(atom)};
  const std::optional<ClipHeaderAtom> header = ClipHeaderAtom::read(cursor);
  if (!header) return 1;
  std::string_view digits;
  if (header->version() >= kVersion5) digits = itemText(atom.subspan(kAtomHeadSize + header->tagBlockOffset), itemId);
  if (digits.empty() && header->fileName.size() > placeInName)
    digits = std::string_view(header->fileName).substr(placeInName, 3);

  int32_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return isReelOrClipNumber(number) ? number : 1;
}

}  // namespace

std::unique_ptr<ClipFileWriter> createFileWriter(const std::string& folder, ByteSpan headerBlock, bool withAudio) {
  const ByteSpan header = headerBlock.first(std::min<size_t>(headerBlock.size(), kAtomAlignment));
  std::unique_ptr<ClipFileWriter> writer;
  ClipFileWriter::create(writer, {.folder = folder,
                                  .reelNumber = numberInHeader(header, 26, 1),
                                  .clipNumber = numberInHeader(header, 27, 6),
                                  .headerAtom = header,
                                  .withAudio = withAudio,
                                  .pixelMapAtom = headerBlock.subspan(header.size())});
  return writer;
}

}  // namespace k7z
