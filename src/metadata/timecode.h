#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace k7z {

// How a timecode text counts frames. Above 30 frames per second the two frames of a pair share one number and differ
// in their separators, unless a '!' after the hours says that every frame is counted.
enum TimecodeMode : uint32_t {
  TIMECODE_MODE_INVALID = 0,
  TIMECODE_MODE_FRAMES = 1,       // single frames, rates up to 30
  TIMECODE_MODE_PAIRS_DOT = 2,    // the text names the first frame of a pair
  TIMECODE_MODE_PAIRS_COLON = 3,  // the text names the second frame of a pair
  TIMECODE_MODE_HIGH_RATE = 4,    // single frames at any rate
};

struct TimecodeParts {
  uint32_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
  uint32_t frames = 0;
  bool colonStyle = true;  // false for the first frame of a pair, which is written with dots
};

// A start timecode at an integer frame rate, from which the timecode of any later frame follows.
// A new one starts at 01:00:00:00 and runs at 24 frames per second.
class Timecode {
 public:
  // A strict text uses one separator throughout, as the first camera wrote it, and is never drop-frame.
  static TimecodeMode classifyText(std::string_view text, uint64_t rate, bool strict, bool& dropFrame);

  // Makes the text the start. A rejected text gives false and leaves a usable timecode that starts at 01:00:00:00
  // at the given rate; a rate outside 24..1000 gives false and leaves a new timecode.
  bool parse(std::string_view text, uint64_t rate, bool strict);
  // Reads the start text again at another rate. Nothing changes when the answer is false.
  bool setFrameRate(uint64_t rate);

  // The timecode `frame` frames after the start. Hours wrap at 24.
  TimecodeParts partsAt(uint64_t frame) const;
  // The same as text of at most 12 characters, as a host sees it.
  std::string format(uint64_t frame) const;
  // As `format`, but with the '!' of the high-rate mode, so that `parse` reads it back.
  std::string textAt(uint64_t frame) const;

  TimecodeMode mode() const { return mode_; }

 private:
  bool countsPairs() const;
  uint64_t numbersPerSecond() const;
  uint64_t withDroppedNumbers(uint64_t realFrames) const;

  uint64_t frameRate_ = 24;
  uint64_t start_ = 3600 * 24;  // since midnight: real frames when drop-frame, else frame numbers (frames or pairs)
  uint64_t frameOffset_ = 0;    // 1 when the start is the second frame of its pair
  TimecodeMode mode_ = TIMECODE_MODE_FRAMES;
  bool dropFrame_ = false;
  bool strict_ = false;
};

}  // namespace k7z
