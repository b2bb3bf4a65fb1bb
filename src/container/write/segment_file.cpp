#include "container/write/segment_file.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "container/format/k7z_format.h"
#include "runtime/process_mutex.h"

namespace k7z {
namespace {

ProcessMutex segmentCreation(LockRank::kNewFiles);

}  // namespace

CreateResult SegmentFile::create(const std::string& path) {
  if (path.empty()) return CREATE_EXISTS;
  if (hasIoInterface()) {
    // A host's files cannot be created exclusively, so they are looked for first, and two writers that want one name
    // take turns here.
    const std::lock_guard lock(segmentCreation);
    if (fileExists(path)) return CREATE_EXISTS;
    if (std::optional<FileHandle> hosted = offerFileToHost(path, IO_MODE_WRITE)) {
      handle_ = std::move(*hosted);
      return handle_ ? CREATE_OK : CREATE_CANNOT_CREATE;
    }
  }
  CreatedFile created = createFileOnDisk(path);
  if (created.nameTaken) return CREATE_EXISTS;
  handle_ = std::move(created.file);
  if (!handle_) return CREATE_CANNOT_CREATE;
  madeOnDisk_ = MadeFile{handle_.name(), handle_.diskIdentity()};
  return CREATE_OK;
}

bool SegmentFile::close() {
  learnIdentity();
  return handle_.close();
}

void SegmentFile::discard() {
  learnIdentity();
  if (madeOnDisk_) removeMadeFile(*madeOnDisk_);
  handle_.close();
}

void SegmentFile::learnIdentity() {
  if (madeOnDisk_ && handle_) madeOnDisk_->identity = handle_.diskIdentity();
}

std::optional<uint64_t> SegmentFile::append(std::initializer_list<ByteSpan> pieces, uint64_t zeroCount) {
  // A torn atom is first brought to the size that its head states, or a scan would lose all that follows it.
  if (!fillToAtomsEnd()) return std::nullopt;

  const uint64_t start = atomsEnd_;
  atomsEnd_ += zeroCount;
  for (const ByteSpan piece : pieces) atomsEnd_ += piece.size();
  if (std::ranges::all_of(pieces, [this](ByteSpan piece) { return write(piece); }) && fillToAtomsEnd()) return start;
  if (written_ == start) atomsEnd_ = start;
  return std::nullopt;
}

std::optional<uint64_t> SegmentFile::appendAligned(ByteSpan head, ByteSpan body) {
  const uint64_t size = head.size() + body.size();
  return append({head, body}, roundUp(size, kAtomAlignment) - size);
}

bool SegmentFile::write(ByteSpan bytes) {
  if (bytes.empty() || handle_.write(bytes)) {
    written_ += bytes.size();
    return true;
  }
  // Some of it may have arrived. If the file cannot say how much, no later position can be trusted.
  if (const std::optional<uint64_t> size = handle_.size();
      size && *size >= written_ && *size - written_ <= bytes.size()) {
    written_ = *size;
  } else {
    static_cast<void>(close());
  }
  return false;
}

bool SegmentFile::fillToAtomsEnd() {
  static constexpr std::array<uint8_t, kAtomAlignment> kZeros{};
  while (written_ < atomsEnd_)
    if (!write(ByteSpan(kZeros).first(std::min<uint64_t>(kZeros.size(), atomsEnd_ - written_)))) return false;
  return true;
}

}  // namespace k7z
