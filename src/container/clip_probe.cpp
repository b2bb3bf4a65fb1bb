#include "container/clip_probe.h"

#include <array>

#include "container/format/clip_header_atom.h"

namespace k7z {
namespace {

ClipKind probeBufferKind(std::span<const uint8_t> start, const MovieProbe& movieProbe) {
  K7ZAtomCursor cursor{AtomSource(start)};
  if (ClipHeaderAtom::read(cursor)) return CLIP_KIND_K7Z;
  return movieProbe ? movieProbe(start) : CLIP_KIND_NONE;
}

}  // namespace

ClipKind probeClipKind(const std::string& path, const MovieProbe& movieProbe) {
  std::array<uint8_t, 8192> start;
  BinaryFile file;
  if (!file.openForReading(path) || !AtomSource(file).readAt(start, 0)) return CLIP_KIND_NONE;
  return probeBufferKind(start, movieProbe);
}

}  // namespace k7z
