/*
 * Turns the box tree of a movie into a header and two lists of file ranges, then serves reads by
 * frame or chunk number. `open` checks the brand after the boxes are parsed and before the index
 * is built. Reading a frame means placing the file at its start and walking its boxes; damage
 * found there is thrown as an exception, which the public readers turn into an empty answer.
 */
#include "movie/qrix/mov_container.h"

#include <algorithm>

#include "movie/boxes/movie_boxes.h"
#include "movie/index/mdat_box.h"
#include "runtime/endian.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint32_t kAudioTrackId = 2;

std::optional<FileRange> nth(const std::vector<FileRange>& ranges, uint64_t n) {
  // Without the test for 0, `n - 1` would wrap around to a huge index.
  if (n == 0 || n > ranges.size()) return std::nullopt;
  return ranges[n - 1];
}

bool hasCameraBrand(const MovieFile& file) {
  return std::ranges::any_of(file.findTopLevelBoxes<FtypBox>(),
                             [](const FtypBox* ftyp) { return ftyp->majorBrand == fourCC("pevr"); });
}

}  // namespace

bool MovContainer::open(const std::string& path) {
  reset();
  return movieFile_.open(path) && movieFile_.parseTopLevel() && hasCameraBrand(movieFile_) && buildMovIndex();
}

void MovContainer::reset() {
  movieFile_.reset();
  // Cleared because `readMovClipHeader` only adds to the header, so values of the last file would
  // otherwise show through.
  header_ = {};
  frames_.clear();
  audioChunks_.clear();
}

bool MovContainer::buildMovIndex() {
  // Several movie boxes share one header, and a later one overwrites the fields it has.
  for (const MoovBox* moov : movieFile_.findTopLevelBoxes<MoovBox>()) {
    if (!readMovClipHeader(*moov, header_)) return false;
  }
  // The order of appending fixes the numbers: the first sample found becomes frame 1.
  for (const MdatBox* mdat : movieFile_.findTopLevelBoxes<MdatBox>()) {
    for (const MdatChunk& chunk : mdat->chunks) {
      for (const MdatSample& sample : chunk.samples) frames_.push_back({sample.offset, sample.size});
      if (chunk.trackId == kAudioTrackId) audioChunks_.push_back({chunk.offset, chunk.byteSize});
    }
  }
  return true;
}

std::optional<FileRange> MovContainer::frameLocation(uint64_t n) const { return nth(frames_, n); }

std::optional<FileRange> MovContainer::audioChunkLocation(uint64_t n) const { return nth(audioChunks_, n); }

// Call this inside a `try` block: a number out of range or a failed seek throws, just as damaged
// boxes do. The reader ends where the frame does.
BoxReader MovContainer::frameReader(uint64_t n, uint64_t readSize) {
  WindowedFileSource& file = movieFile_.source();
  const std::optional<FileRange> frame = frameLocation(n);
  if (!frame || !file.seek(frame->offset)) throw MP4StreamException();
  // Reading ahead stops at the frame's end: with a `readSize` of 4096, a frame of 3000 bytes asks
  // for 3000.
  file.setReadAhead(std::min(readSize, frame->size));
  return {file, frame->offset + frame->size};
}

std::optional<FrameTagRecord> MovContainer::readFrameTagBoxes(uint64_t n, uint64_t readSize) {
  try {
    BoxReader in = frameReader(n, readSize);
    return readFrameTags(in);
  } catch (const MP4StreamException&) {
    return std::nullopt;
  }
}

std::optional<MovContainer::Frame> MovContainer::readFrameBoxes(uint64_t n, std::span<uint8_t> payload,
                                                                uint64_t readSize) {
  try {
    BoxReader in = frameReader(n, readSize);
    // Braces evaluate their items from left to right, so the tags are read first and leave the
    // reader at the payload's box.
    Frame frame{readFrameTags(in), readPayloadLength(in)};
    // The size is tested first, since taking more than the span holds is undefined.
    if (frame.payloadLength > payload.size() || !in.file().readAt(payload.first(frame.payloadLength), in.tell())) {
      return std::nullopt;
    }
    return frame;
  } catch (const MP4StreamException&) {
    return std::nullopt;
  }
}

uint64_t MovContainer::readAudioChunk(uint64_t n, uint64_t offset, std::span<uint8_t> destination) {
  const std::optional<FileRange> chunk = audioChunkLocation(n);
  if (!chunk || offset >= chunk->size) return 0;
  // The offset lies below the chunk's size here, so this cannot wrap. At offset 9000 of a
  // 10000-byte chunk, a 4096-byte destination gets 1000 bytes.
  const uint64_t length = std::min<uint64_t>(destination.size(), chunk->size - offset);
  return movieFile_.source().readAt(destination.first(length), chunk->offset + offset) ? length : 0;
}

bool MovContainer::hasTimecodeSample() const {
  const uint64_t offset = header_.timecodeSampleOffset;
  return offset != 0 && fitsWithin(offset, sizeof(uint32_t), movieFile_.source().fileLength());
}

std::optional<uint32_t> MovContainer::readTimecodeSample() {
  uint8_t sample[sizeof(uint32_t)];
  // Nothing has two meanings here, so a caller that must tell an absent sample from a failed read
  // asks `hasTimecodeSample` first.
  if (!hasTimecodeSample() || !movieFile_.source().readAt(sample, header_.timecodeSampleOffset)) return std::nullopt;
  return readBigEndian32(sample);
}

}  // namespace k7z
