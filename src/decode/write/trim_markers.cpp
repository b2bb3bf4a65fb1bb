/*
 * Picks the markers of a cut and renumbers them, in one pass that remembers the last range start
 * still open. The pass relies on markers that come in frame order.
 */
#include "decode/write/trim_markers.h"

#include <optional>

#include "decode/tracks/marker_track.h"

namespace k7z {
namespace {

constexpr uint8_t kRangeStartGroup = 1;
constexpr uint8_t kRangeEndGroup = 2;

}  // namespace

std::vector<ClipMarker> trimMarkers(ClipReader& reader, uint64_t first, uint64_t last) {
  std::vector<ClipMarker> kept;
  std::optional<ClipMarker> openRange;
  // Needs an open range. The new marker is a copy of the one that started it, with only frame and
  // timecode replaced; a frame without a timecode gets a default one.
  const auto markCut = [&](uint64_t frame) {
    ClipMarker& marker = kept.emplace_back(*openRange);
    marker.frame = frame - first + 1;
    const TimecodeParts time = reader.files().absoluteTimecodeParts(frame + 1).value_or(TimecodeParts());
    packTimecodeBits(marker, time.hours, time.minutes, time.seconds, time.frames, time.colonStyle);
  };

  for (ClipMarker marker : readClipMarkers(reader)) {
    const uint64_t frame = marker.frame - reader.info().firstFrameTimestamp;  // Wraps for one before the clip.
    const bool inside = frame >= first && frame <= last;
    const bool after = !inside && !kept.empty();
    if (openRange && inside && kept.empty()) markCut(first);
    if (openRange && after && marker.group() == kRangeEndGroup) markCut(last);

    if (marker.group() == kRangeStartGroup && !after) openRange = marker;
    if (marker.group() == kRangeEndGroup) openRange.reset();
    // With `first` 10, frame 12 becomes 3.
    marker.frame = frame - first + 1;
    if (inside) kept.push_back(marker);
  }
  return kept;
}

}  // namespace k7z
