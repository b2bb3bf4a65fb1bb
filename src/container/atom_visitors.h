// What becomes of a clip header, of an audio block's header and of the data of track items.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace k7z {

struct AudioHeaderAtom;
struct ClipHeaderAtom;
struct ClipInfo;
struct ClipMarker;
class MetadataStore;

struct HeaderInfoVisitor {
  // Describes a clip by its header alone, for one that arrives as a stream of atoms and is never opened as a file.
  void visitClipHeader(const ClipHeaderAtom& header) const;

  ClipInfo& info;
};

struct AudioFormatVisitor {
  // Sets the audio keys and the channel flags.
  void visitAudioHeader(const AudioHeaderAtom& header) const;

  ClipInfo& info;
  MetadataStore& store;
};

struct TrackRecordVisitor {
  // Appends the 16-byte records of an item of a marker track. False if the item is empty.
  bool visitTrackData(std::span<const uint8_t> data) const;

  std::vector<ClipMarker>& markers;
};

struct StringTableVisitor {
  // Makes the texts those of the items of an ET3D track, laid end to end. False, and no change, if they hold none.
  bool visitTrackData(std::span<const uint8_t> data) const;

  std::vector<std::string>& texts;
};

}  // namespace k7z
