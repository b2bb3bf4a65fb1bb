/*
 * Parses the boxes under udta. UdtaBox and PcdtBox make their children from the arrays below, and
 * the leaf boxes copy their fields out of the reader. Once its children are parsed, PcdtBox also
 * goes back to the file and hashes bytes at the tag table's place.
 */
#include "movie/boxes/user_data_boxes.h"

#include <algorithm>
#include <optional>

#include "runtime/md5.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr BoxClass kUdtaChildren[] = {{fourCC("cprt"), makeBox<CprtBox>}, {fourCC("PCDT"), makeBox<PcdtBox>}};

constexpr BoxClass kPcdtChildren[] = {
    {fourCC("PCHD"), makeBox<PchdBox>},    {fourCC("PCTG"), makeBox<PctgBox>},    {fourCC("PCTH"), makeBox<SkippedBox>},
    {fourCC("PCVW"), makeBox<SkippedBox>}, {fourCC("PCM1"), makeBox<SkippedBox>}, {fourCC("PCM2"), makeBox<SkippedBox>},
    {fourCC("PCDB"), makeBox<SkippedBox>},
};

std::optional<Md5::Digest> digestOf(WindowedFileSource& file, uint64_t offset, uint64_t size) {
  if (!fitsWithin(offset, size, file.fileLength())) return std::nullopt;
  Md5 md5;
  std::vector<uint8_t> piece;
  // Goes in pieces of one window at most, so that a large size needs little memory: 600 KiB are
  // hashed as 512 and then 88.
  for (uint64_t done = 0; done < size; done += piece.size()) {
    piece.resize(std::min<uint64_t>(size - done, WindowedFileSource::kWindowSize));
    if (!file.readAt(piece, offset + done)) return std::nullopt;
    md5.update(piece);
  }
  return md5.finish();
}

}  // namespace

void CprtBox::readFields(BoxReader& in) {
  language = in.readLanguage();
  const auto text = in.view(in.remaining());
  if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
    // Units are big-endian and start behind the mark: 00 41 becomes 0x0041. An odd byte at the end
    // is dropped.
    for (size_t i = 2; i + 1 < text.size(); i += 2) notice.push_back(static_cast<char16_t>(text[i] << 8 | text[i + 1]));
  } else {
    notice.assign(text.begin(), text.end());
  }
}

void PchdBox::readPayload(BoxReader& in) {
  bytes = in.readArray<uint8_t, 6>();
  values = in.readArray<uint16_t, 2>();
}

void PctgBox::readPayload(BoxReader& in) { entries = readCameraTags(in); }

void PcdtBox::readPayload(BoxReader& in) {
  readChildren(in, {.classes = kPcdtChildren});
  for (const PctgBox* table : findChildren<PctgBox>()) {
    // A table that cannot be hashed leaves the digest as it was, so of several tables the last one
    // that can be hashed counts.
    digest = digestOf(in.file(), table->payloadOffset(), table->size).value_or(digest);
  }
}

void UdtaBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kUdtaChildren}); }

}  // namespace k7z
