/*
 * Checks audio blocks, cuts them to a range of words and brings a segment file to its end; the
 * rest is left to derived classes. A block is checked in full before its copied head reaches
 * `appendAudioBlock`, so a refused one touches neither the file nor the progress. Closing runs
 * `finalize` first and closes the file even if that reports failure.
 */
#include "container/write/segment_writer.h"

#include <algorithm>
#include <new>

#include "container/format/field_writer.h"
#include "container/format/k7z_format.h"

namespace k7z {
namespace {

// Of 10 words, a range from 4 to the end gives 6, while 7 words from 4 are refused. The whole
// range is let through even for a block without samples, where a start at 0 would otherwise be out
// of range.
std::optional<ByteSpan> selectWords(ByteSpan samples, WordRange range) {
  const auto words = static_cast<int64_t>(samples.size() / kAudioWordSize);
  const bool whole = range.first == 0 && range.count == WordRange::kToTheEnd;
  if (!whole && (range.first < 0 || range.first >= words)) return std::nullopt;
  const int64_t count = range.count == WordRange::kToTheEnd ? words - range.first : range.count;
  // Comparing with what remains, rather than adding `first` and `count`, cannot overflow.
  if (count < 0 || count > words - range.first) return std::nullopt;
  return samples.subspan(static_cast<size_t>(range.first) * kAudioWordSize,
                         static_cast<size_t>(count) * kAudioWordSize);
}

}  // namespace

WriteResult SegmentWriter::writeAudioBlock(ByteSpan atom, WordRange range) {
  const size_t headSize = audioBlockHeaderSize(format_.version);
  // A size that reached the flag's bit could not be told from a flagged one in an index entry.
  if (format_.audio.channelMask == 0 || atom.size() < headSize || atom.size() >= kDroppedFrameFlag)
    return WRITE_BAD_INPUT;
  const std::optional<ByteSpan> samples = selectWords(atom.subspan(headSize), range);
  if (!samples) return WRITE_BAD_INPUT;

  std::array<uint8_t, audioBlockHeaderSize(kVersion5)> head;
  std::ranges::copy(atom.first(headSize), head.begin());
  const WriteResult result = appendAudioBlock(MutableByteSpan(head).first(headSize), *samples);
  // A failed block leaves the number as it was, for the next attempt.
  if (result == WRITE_OK) ++progress_.nextAudioBlock;
  return result;
}

bool SegmentWriter::close() {
  bool finished = false;
  try {
    finished = finalize();
  } catch (const std::bad_alloc&) {
    // The file will be scanned, and a scan keeps the last frame only if some atom follows it.
    const uint64_t size = format_.version >= kVersion5 ? kAtomAlignment : kLegacyAtomAlignment;
    // The zeros appended after the head bring the atom to its stated size. `finished` stays false,
    // so the caller hears of the failure even if this atom is written.
    std::array<uint8_t, kAtomHeadSize> head;
    FieldWriter(head).u32(size).u32(atoms::kPadding.type);
    file_.append({head}, size - head.size());
  }
  // The file's own close stands first, as `&&` would skip it after a failed `finalize`.
  return file_.close() && finished;
}

// Being full outranks being number 1, so a first segment that filled up is not marked as the only
// one.
uint32_t SegmentWriter::trailerType() const {
  if (full_) return atoms::kTrailerOfFullSegment;
  if (identity_.number == 1) return atoms::kTrailerOfOnlySegment;
  return format_.version >= kVersion5 ? atoms::kTrailerOfLastSegment : atoms::kLegacyTrailerOfLastSegment;
}

uint32_t SegmentWriter::largestAtom(const IndexList& list) {
  uint32_t largest = 0;
  for (const IndexEntry& entry : list.entries())
    largest = std::max(largest, entry.sizes[list.sizesPerEntry() - 1] & ~kDroppedFrameFlag);
  return largest;
}

}  // namespace k7z
