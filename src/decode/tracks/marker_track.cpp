/*
 * Gathers a clip's markers from its header and marker track, and turns those that tag a frame into
 * host records, each covering a single frame.
 */
#include "decode/tracks/marker_track.h"

#include "container/atom_visitors.h"

namespace k7z {

std::vector<ClipMarker> readClipMarkers(ClipReader& reader) {
  const std::optional<size_t> track = reader.findTrack(kMarkerTrack, kMarkerTrackCode);
  if (!track) return {};
  std::vector<ClipMarker> markers = reader.info().markers;
  std::vector<uint8_t> scratch(reader.files().maxTrackItemSize());
  for (uint64_t item = 0; item < reader.trackItemCount(*track); ++item)
    TrackRecordVisitor{markers}.visitTrackData({scratch.data(), reader.readTrackItem(*track, item, scratch)});
  return markers;
}

std::vector<FrameItemRecord> buildFrameItems(ClipReader& reader) {
  std::vector<FrameItemRecord> items;
  for (const ClipMarker& marker : readClipMarkers(reader)) {
    const uint64_t frame = marker.frame - reader.info().firstFrameTimestamp;  // Wraps for one before the clip.
    // A wrapped number is huge, so the one upper bound drops markers on both sides of the clip.
    // With a first timestamp of 100, marker 130 becomes frame 30 and marker 99 is dropped.
    if (marker.group() != 0 || marker.kind() != 1 || frame >= reader.frameCount()) continue;
    items.push_back({.version = FRAME_ITEM_RECORD_VERSION,
                     .size = sizeof(FrameItemRecord),
                     .kind = 1,
                     .firstFrame = frame,
                     .lastFrame = frame});
  }
  return items;
}

}  // namespace k7z
