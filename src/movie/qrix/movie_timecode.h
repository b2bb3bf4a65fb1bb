// Where a movie clip's two timecodes start. The edge timecode is that of its timecode track; the absolute one is the
// time of day at which recording began, with the edge timecode's frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace k7z {

struct MovClipHeader;

struct MovieStartTimes {
  // In the forms that Timecode::parse takes.
  std::string edgeTimecode;
  std::string absoluteTimecode;
  bool preferAbsolute = false;  // Only that one is from the file.
  std::string localDate;        // YYYYMMDD, or empty.
  std::string localTime;        // HHMMSS, or empty.
};

// `frameNumber` is the first sample of the timecode track, if there is one.
MovieStartTimes movieStartTimes(const MovClipHeader& header, std::optional<uint32_t> frameNumber);

// The count that a drop-frame timecode shows at a frame. Two numbers are left out in nine minutes of every ten,
// whatever `framesPerSecond` is; it must not be 0.
uint64_t dropFrameCount(uint32_t frameNumber, uint32_t framesPerSecond);

}  // namespace k7z
