// The tree that a movie file (ISO 14496-12) is read into, and the one loop by which every container reads its
// children. A child's class depends on its parent: a type met anywhere else is a plain Box.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "movie/boxes/box_reader.h"

namespace k7z {

struct BoxHeader {
  uint64_t offset = 0;  // Of the header's first byte.
  uint64_t size = 0;    // Header included, as declared: it may pass the end of the file, but it never wraps.
  uint32_t type = 0;
  uint16_t headerLength = 0;  // 16 with a 64-bit size, else 8.

  uint64_t payloadOffset() const { return offset + headerLength; }
  uint64_t end() const { return offset + size; }
};

// Nothing, with the position unchanged, if the file ends, the type is not printable or the size is impossible.
std::optional<BoxHeader> readBoxHeader(WindowedFileSource& file);

class Box;
using BoxFactory = std::unique_ptr<Box> (*)();

template <typename T>
std::unique_ptr<Box> makeBox() {
  return std::make_unique<T>();
}

// One row of a container's table of children.
struct BoxClass {
  uint32_t type;
  BoxFactory create;
};

// What a container does when a child from its table is damaged. A damaged child of any other type fails it.
enum class OnDamagedChild { kStopReading, kKeepAndGoOn, kFail };

struct ChildRules {
  std::span<const BoxClass> classes = {};
  BoxFactory unlisted = makeBox<Box>;
  OnDamagedChild onDamage = OnDamagedChild::kStopReading;
  size_t limit = std::numeric_limits<size_t>::max();
  bool mustFit = false;  // A child that passes the container's end is taken for data, and ends the children.
};

// A box of no particular class, whose payload is searched for further boxes.
class Box : public BoxHeader {
 public:
  // Boxes nested deeper than this are passed over, which bounds the stack that a file can claim.
  static constexpr unsigned kMaxDepth = 32;

  virtual ~Box() = default;

  // Reads the payload that follows `header`. False if the box is damaged. Either way the position is somewhere
  // behind the header, and the caller moves on from there.
  bool parse(const BoxHeader& header, WindowedFileSource& file, unsigned depth = 0);

  // The first child of a class, or of a class and a type.
  template <typename T>
  const T* findChild(std::optional<uint32_t> ofType = {}) const {
    for (const auto& child : children) {
      const auto* found = dynamic_cast<const T*>(child.get());
      if (found && (!ofType || child->type == *ofType)) return found;
    }
    return nullptr;
  }

  // The box at the end of a path of classes, each the first child of the one before.
  template <typename T, typename... Deeper>
  const auto* findPath() const {
    const T* child = findChild<T>();
    if constexpr (sizeof...(Deeper) == 0) {
      return child;
    } else {
      return child ? child->template findPath<Deeper...>() : nullptr;
    }
  }

  template <typename T>
  std::vector<const T*> findChildren() const {
    std::vector<const T*> found;
    for (const auto& child : children) {
      if (const auto* match = dynamic_cast<const T*>(child.get())) found.push_back(match);
    }
    return found;
  }

  std::vector<std::unique_ptr<Box>> children;  // In file order.

 protected:
  // Throws MP4StreamException if the box is damaged. Bytes left unread are skipped.
  virtual void readPayload(BoxReader& in);
  void readChildren(BoxReader& in, const ChildRules& rules);
};

// A box whose payload starts with a version and flags.
class FullBox : public Box {
 public:
  uint8_t version = 0;
  uint32_t flags = 0;  // 24 bits.

 protected:
  virtual void readFields(BoxReader&) {}

 private:
  void readPayload(BoxReader& in) final;
};

// A box whose payload is of no interest.
class SkippedBox : public Box {
  void readPayload(BoxReader&) override {}
};

}  // namespace k7z
