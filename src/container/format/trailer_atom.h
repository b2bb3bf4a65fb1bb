#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/atom_cursor.h"

namespace k7z {

// The atom that ends a finished segment file and says where its index atoms start. A position of 0 means none.
struct TrailerAtom {
  // Nothing if the file does not end in a usable trailer of that header version.
  static std::optional<TrailerAtom> read(AtomCursor& cursor, uint16_t version);

  uint32_t frameCount = 0;
  uint32_t audioBlockCount = 0;
  std::array<uint64_t, 2> videoIndexPositions{};  // of each stream, in the file's own order
  uint64_t audioIndexPosition = 0;
  std::array<uint64_t, 16> trackIndexPositions{};
  // Versions 3 and 4 keep offsets at the positions above, and sizes in atoms of their own.
  uint64_t videoSizesPosition = 0;
  uint64_t audioSizesPosition = 0;
};

}  // namespace k7z
