// Walks over sequences of size-prefixed items: K7Z atoms, JPEG 2000 boxes, tagged items and ISO 14496-12 boxes.
// Nothing here throws; running out of the source simply ends a walk, and so does a read of a file that fails.
#pragma once

#include <memory>
#include <optional>

#include "runtime/binary_file.h"
#include "runtime/byte_buffer.h"

namespace k7z {

// What a cursor reads from: a file or bytes in memory. It owns neither.
class AtomSource {
 public:
  explicit AtomSource(BinaryFile& file) : file_(&file), length_(file.size()) {}
  explicit AtomSource(ByteSpan bytes) : bytes_(bytes), length_(bytes.size()) {}

  uint64_t length() const { return length_; }

  // Fills all of `destination`, which must not be empty.
  [[nodiscard]] bool readAt(MutableByteSpan destination, uint64_t position) const;
  // `size` bytes, at least 1: a copy of a file's, or memory wrapped in place.
  std::optional<ByteBuffer> bytesAt(uint64_t position, uint64_t size) const;
  // Whether a read failed although the file holds the bytes, which tells a fault from the end of the source.
  bool readFailed() const { return file_ && file_->readFailed(); }

  // From now on a read from the file that needs at most `size` bytes fetches up to `size` bytes from where it starts,
  // and later reads are served from them while they can be. Reads that follow each other closely fetch `size` bytes.
  // A read that passes over a large atom (64 KiB or more on disk; 256 KiB or more through a host, whose calls cost
  // more) fetches only as much as the reads close after the large atom before it took: the head alone where large
  // atoms follow each other, or with the heads of the small atoms between them. The fetches grow back as reads come
  // close together again. Copies of this source share those bytes. Without the memory for them every read goes to the
  // file, as before.
  void readAhead(size_t size);

 private:
  struct Window {
    ByteBuffer bytes;
    uint64_t start = 0;
    uint64_t length = 0;     // of the file's bytes that it holds
    uint64_t fetchSize = 0;  // that the latest fetch asked for, before the end of the file cut it
    uint64_t largeAtom = 0;  // A read at least this far past the start of the one before passes over a large atom.
    // Of the latest read served through the window.
    uint64_t readStart = 0;
    uint64_t readEnd = 0;
    // The reads since the latest one past a large atom start here. Those after one of the large atoms before it,
    // `largeAtomsSinceLongest` large atoms back, spanned `closeReads` bytes, the most of any since.
    uint64_t closeReadsStart = 0;
    uint64_t closeReads = 0;
    uint32_t largeAtomsSinceLongest = 0;
  };

  [[nodiscard]] bool readThroughWindow(MutableByteSpan destination, uint64_t position) const;

  BinaryFile* file_ = nullptr;
  ByteSpan bytes_;
  uint64_t length_;
  std::shared_ptr<Window> window_;
};

// A type and the payload size that a reader expects of it.
struct AtomTemplate {
  uint32_t type;
  uint64_t size;
};

class AtomCursor {
 public:
  virtual ~AtomCursor() = default;

  // Steps to the next item. An item that claims more than the source holds is cut to its end.
  bool next();
  // Makes the item at `position` current. With `keep` the walk goes on after it, otherwise from where it was.
  bool readAtomAt(uint64_t position, bool keep);
  // Makes current the item whose payload starts `distance` bytes before the end, and leaves the walk where it was.
  // Answers the position after that item, or 0.
  uint64_t readAtomFromEnd(uint64_t distance);
  // Moves the walk up to a multiple of 2^exponent. Exponents outside 1..30 do nothing.
  void alignTo(int exponent);

  const AtomSource& source() const { return source_; }
  // See AtomSource::readAhead.
  void readAhead(size_t size) { source_.readAhead(size); }
  uint64_t nextPosition() const { return nextPosition_; }

  uint32_t currentType() const { return item_.type; }
  // Where the current item's head starts.
  uint64_t position() const { return position_; }
  uint64_t payloadPosition() const { return position_ + item_.headSize; }
  // The item's extent in the source, with and without its head.
  uint64_t itemSize() const { return item_.size; }
  uint64_t payloadSize() const { return item_.size - item_.headSize; }
  // Bit 31 of a K7Z size word, which marks a dropped frame.
  bool isFlagged() const { return item_.flagged; }

  // A flagged atom is never exactly a template's size, and always at least that size.
  bool isAtom(const AtomTemplate& expected) const;
  bool isAtomAtLeast(const AtomTemplate& expected) const;
  // As isAtomAtLeast, comparing only the type's first three characters.
  bool isAtomFamily(const AtomTemplate& expected) const;

  // The current item's payload. Nothing if it is empty or cannot be read.
  std::optional<ByteBuffer> readPayload() const;

 protected:
  struct Item {
    uint32_t type = 0;
    uint32_t headSize = 0;
    uint64_t size = 0;  // Head included. Anything under headSize means "to the end of the source".
    bool flagged = false;
  };

  AtomCursor(AtomSource source, uint32_t headSize) : source_(source), headSize_(headSize) {}

 private:
  // Nothing ends the walk.
  virtual std::optional<Item> parseHead(const uint8_t* head) = 0;

  bool isAtLeast(uint64_t size) const { return isFlagged() || payloadSize() >= size; }

  AtomSource source_;
  uint32_t headSize_;
  Item item_;
  uint64_t position_ = 0;
  uint64_t nextPosition_ = 0;
};

class K7ZAtomCursor final : public AtomCursor {
 public:
  explicit K7ZAtomCursor(AtomSource source) : AtomCursor(source, 8) {}

 private:
  std::optional<Item> parseHead(const uint8_t* head) override;
};

// ISO 15444-1 boxes, without the 64-bit form.
class Jp2BoxCursor final : public AtomCursor {
 public:
  explicit Jp2BoxCursor(AtomSource source) : AtomCursor(source, 8) {}

 private:
  std::optional<Item> parseHead(const uint8_t* head) override;
};

class TagCursor final : public AtomCursor {
 public:
  explicit TagCursor(AtomSource source) : AtomCursor(source, 4) {}
  uint16_t currentTag() const { return static_cast<uint16_t>(currentType()); }

 private:
  std::optional<Item> parseHead(const uint8_t* head) override;
};

// ISO 14496-12 boxes. A size that is too small for its own head, 0 included, ends the walk.
class IsoBoxCursor final : public AtomCursor {
 public:
  explicit IsoBoxCursor(AtomSource source) : AtomCursor(source, 8) {}
  // The current box's size as its head states it, which may pass the end of the source.
  uint64_t statedSize() const { return statedSize_; }

 private:
  std::optional<Item> parseHead(const uint8_t* head) override;

  uint64_t statedSize_ = 0;
};

}  // namespace k7z
