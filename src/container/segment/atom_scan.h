#pragma once

#include <optional>

#include "container/format/clip_header_atom.h"
#include "container/segment/index_store.h"

namespace k7z {

// Rebuilds the indexes of a file that has none, such as a recording that lost power, by walking over every atom from
// the cursor on. Nothing if the atoms contradict each other or a read of the file fails.
std::optional<SegmentIndexes> scanAtoms(AtomCursor& cursor, const ClipHeaderAtom& header);

}  // namespace k7z
