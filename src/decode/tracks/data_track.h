#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "decode/clip/clip_reader.h"

namespace k7z {

// The last track of external data that holds more than empty items. A clip without one has no items.
class DataTrack {
 public:
  explicit DataTrack(ClipReader& reader);

  uint64_t itemCount() const { return track_ ? reader_.trackItemCount(*track_) : 0; }
  uint32_t trackTypeCode() const { return track_ ? reader_.trackTypeCode(*track_) : 0; }
  bool hasEt3dTrack() const;
  // Holds any item, also after its ET3D records have grown by their checksums.
  uint64_t trackDataSize() const;

  // `size` is the host's, to check, read and set.
  ApiStatus readTrackData(uint64_t item, void* buffer, uint64_t* size) const;

  // The pairs of every ET3D record, read on first use.
  const std::vector<std::string>& et3dItems();

 private:
  ClipReader& reader_;
  std::optional<size_t> track_;
  std::once_flag et3dRead_;
  std::vector<std::string> et3dItems_;
};

}  // namespace k7z
