/*
 * Converts between timecode text and frame counts at a whole frame rate. `parse` classifies the
 * text by its separators and turns its fields into a start count; `partsAt` adds a frame number to
 * that start and divides the sum back into fields, which `format` and `textAt` print. Rate and
 * mode must be set before any count is computed, since `countsPairs` and `numbersPerSecond` depend
 * on both. The start is held in real frames for drop-frame and in displayed numbers otherwise, so
 * the two cases take different arithmetic in both directions.
 */
#include "metadata/timecode.h"

#include <algorithm>
#include <cstdio>

#include "metadata/number_text.h"
#include "runtime/ascii.h"

namespace k7z {
namespace {

constexpr uint64_t kMinRate = 24;
constexpr uint64_t kMaxRate = 1000;
constexpr uint64_t kMaxSingleFrameRate = 30;

// "hh?mm?ss?ff", with a third frame digit where the form allows one.
bool hasTimecodeShape(std::string_view text, bool strict) {
  if (text.size() != 11 && (strict || text.size() != 12)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool separator = i == 2 || i == 5 || i == 8;
    if (!separator && !ascii::isDigit(text[i])) return false;
  }
  return !strict || (text[2] == text[8] && text[5] == text[8]);
}

TimecodeMode usualMode(uint64_t rate) {
  if (rate > 60) return TIMECODE_MODE_HIGH_RATE;
  return rate > kMaxSingleFrameRate ? TIMECODE_MODE_PAIRS_COLON : TIMECODE_MODE_FRAMES;
}

// Drop-frame counting skips this many numbers at the start of each minute but every tenth.
uint64_t droppedPerMinute(uint64_t rate) { return rate / 15; }

}  // namespace

TimecodeMode Timecode::classifyText(std::string_view text, uint64_t rate, bool strict, bool& dropFrame) {
  dropFrame = false;
  if (!hasTimecodeShape(text, strict)) return TIMECODE_MODE_INVALID;

  char separator = text[8];
  if (!strict && (separator == ';' || separator == ',')) {
    dropFrame = true;
    // From here on a drop-frame text is judged like a plain one: ';' counts as ':' and ',' as '.'.
    separator = separator == ';' ? ':' : '.';
    // Only multiples of 30 can drop frames: 30 drops 2 numbers a minute and 60 drops 4.
    if (rate % 30 != 0) return TIMECODE_MODE_INVALID;
  }
  // The '!' decides before the rate is looked at, so it also admits the three-digit frame field
  // that the next test refuses.
  if (text[2] == '!') return TIMECODE_MODE_HIGH_RATE;
  if (text.size() == 12) return TIMECODE_MODE_INVALID;

  if (rate <= kMaxSingleFrameRate)
    return separator == ':' || separator == ';' ? TIMECODE_MODE_FRAMES : TIMECODE_MODE_INVALID;
  // An odd rate cannot be split into pairs.
  if (!strict && rate % 2 != 0) return TIMECODE_MODE_INVALID;
  if (separator == ':') return TIMECODE_MODE_PAIRS_COLON;
  return separator == '.' ? TIMECODE_MODE_PAIRS_DOT : TIMECODE_MODE_INVALID;
}

bool Timecode::parse(std::string_view text, uint64_t rate, bool strict) {
  *this = Timecode();
  if (rate < kMinRate || rate > kMaxRate) return false;

  bool dropFrame = false;
  const TimecodeMode mode = classifyText(text, rate, strict, dropFrame);
  // These are set even for a rejected text, which leaves the timecode usable. The start comes last
  // because its unit depends on them: one hour at 60 is 3600 * 30 in a paired mode but 3600 * 60
  // in the high-rate mode.
  frameRate_ = rate;
  strict_ = strict;
  mode_ = mode == TIMECODE_MODE_INVALID ? usualMode(rate) : mode;
  start_ = 3600 * numbersPerSecond();
  if (mode == TIMECODE_MODE_INVALID) return false;

  const auto field = [&](size_t position) { return parseLeadingUnsigned(text.substr(position)); };
  const uint64_t hours = field(0), minutes = field(3), seconds = field(6), frames = field(9);
  if (hours > 23 || minutes > 59 || seconds > 59 || frames >= rate) return false;

  const uint64_t wholeMinutes = 60 * hours + minutes;
  start_ = (60 * wholeMinutes + seconds) * numbersPerSecond() + frames;
  if (dropFrame) {
    // Dropping is reckoned in real frames, so pairs are doubled before the subtraction. At 30,
    // "00:01:00;02" is number 1802, less 2 for one short minute: 1800, the frame right after
    // "00:00:59;29", which is 1799.
    if (countsPairs()) start_ *= 2;
    start_ -= droppedPerMinute(rate) * (wholeMinutes - wholeMinutes / 10);
  }
  dropFrame_ = dropFrame;
  // Kept apart from the start, which counts whole pairs here, so that `partsAt` can add it before
  // halving. Frame 0 then shows the start's own number with colons, and frame 1 the next number
  // with dots.
  frameOffset_ = mode == TIMECODE_MODE_PAIRS_COLON && !strict ? 1 : 0;
  return true;
}

bool Timecode::setFrameRate(uint64_t rate) {
  Timecode rebased;
  // The text carries the '!' and the drop-frame separator along, so a high-rate start stays
  // high-rate, and a drop-frame one is refused at a rate that is not a multiple of 30.
  if (!rebased.parse(textAt(0), rate, strict_)) return false;
  *this = rebased;
  return true;
}

TimecodeParts Timecode::partsAt(uint64_t frame) const {
  const uint64_t elapsed = frameOffset_ + frame;
  const uint64_t framesPerNumber = countsPairs() ? 2 : 1;
  // A drop-frame start is in real frames, so the sum is halved after the skipped numbers are put
  // back. Otherwise the start already counts pairs and only the elapsed frames are halved.
  const uint64_t number =
      dropFrame_ ? withDroppedNumbers(start_ + elapsed) / framesPerNumber : start_ + elapsed / framesPerNumber;
  const uint64_t second = number / numbersPerSecond();
  return {.hours = static_cast<uint32_t>(second / 3600 % 24),
          .minutes = static_cast<uint32_t>(second / 60 % 60),
          .seconds = static_cast<uint32_t>(second % 60),
          .frames = static_cast<uint32_t>(number % numbersPerSecond()),
          .colonStyle = !countsPairs() || elapsed % 2 == 1};
}

std::string Timecode::format(uint64_t frame) const {
  const TimecodeParts parts = partsAt(frame);
  const char separator = parts.colonStyle ? ':' : '.';
  const char dropSeparator = parts.colonStyle ? ';' : ',';
  char text[48];
  // The largest frame number is one less than the numbers per second, so two digits still suffice
  // at 100.
  std::snprintf(text, sizeof text, "%02u%c%02u%c%02u%c%0*u", parts.hours, separator, parts.minutes, separator,
                parts.seconds, dropFrame_ ? dropSeparator : separator, numbersPerSecond() > 100 ? 3 : 2, parts.frames);
  return text;
}

std::string Timecode::textAt(uint64_t frame) const {
  std::string text = format(frame);
  if (mode_ == TIMECODE_MODE_HIGH_RATE) text[2] = '!';
  return text;
}

bool Timecode::countsPairs() const { return frameRate_ > kMaxSingleFrameRate && mode_ != TIMECODE_MODE_HIGH_RATE; }

uint64_t Timecode::numbersPerSecond() const { return countsPairs() ? frameRate_ / 2 : frameRate_; }

// Undoes the subtraction in `parse`. At 30 a short minute has 1798 frames and ten minutes have
// 17982. Frame 1800 gives (1800 - 2) / 1798 = 1 short minute, hence number 1802; frame 1799 gives
// none and keeps its number.
uint64_t Timecode::withDroppedNumbers(uint64_t realFrames) const {
  const uint64_t dropped = droppedPerMinute(frameRate_);
  const uint64_t perMinute = 60 * frameRate_ - dropped;
  const uint64_t perTenMinutes = 10 * perMinute + dropped;
  const uint64_t rest = realFrames % perTenMinutes;
  // Taking `dropped` off the rest allows for the full first minute of each ten. The maximum keeps
  // the unsigned difference from wrapping when the rest is smaller, as at frame 0.
  const uint64_t shortMinutes = 9 * (realFrames / perTenMinutes) + (std::max(rest, dropped) - dropped) / perMinute;
  return realFrames + dropped * shortMinutes;
}

}  // namespace k7z
