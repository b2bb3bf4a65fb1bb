/*
 * Works out the start texts of a clip's two timecodes, and its date and time. The first frame
 * number becomes a count, with drop-frame gaps if the track has them, and then hours, minutes,
 * seconds and frames. The absolute timecode borrows those frames, so the edge timecode must be
 * made first. Fallbacks replace what is missing, and the host's separators go in last, since they
 * are written at fixed places in a finished text.
 */
#include "movie/qrix/movie_timecode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "movie/qrix/mov_clip_header.h"
#include "runtime/feature_flags.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

struct TimeOfDay {
  uint64_t hours;
  uint64_t minutes;
  uint64_t seconds;
};

struct EdgeTimecode {
  std::optional<std::string> text;
  uint64_t frames = 0;  // 0 without a text.
  // Kept even if the text is refused for its width, as it also picks the form of the fallback.
  bool dropFrame = false;
};

std::string padded(uint64_t number, size_t width) {
  const std::string digits = std::to_string(number);
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

// Nothing if a number is too wide for its place.
std::optional<std::string> timecodeText(const TimeOfDay& time, uint64_t frames, bool dropFrame, bool threeDigits) {
  const size_t frameDigits = threeDigits ? 3 : 2;
  const std::string text = padded(time.hours, 2) + ':' + padded(time.minutes, 2) + ':' + padded(time.seconds, 2) +
                           (dropFrame ? ';' : ':') + padded(frames, frameDigits);
  // Three pairs of digits and their separators make 9 characters. Padding cuts nothing, so 100
  // hours make the text too long.
  if (text.size() != 9 + frameDigits) return std::nullopt;
  return text;
}

EdgeTimecode formatTimecode(const MovClipHeader& header, uint32_t frameNumber) {
  const TimecodeFormat& format = header.timecode;
  const uint32_t counted = format.numberOfFrames;
  if (header.videoTimescale == 0 || format.frameDuration == 0 || counted == 0) return {};

  const auto rate = truncateTo<uint32_t>(std::ceil(Rational{header.videoTimescale, format.frameDuration}.value()));
  const bool dropFrame = format.flags & TimecodeFormat::kDropFrame;
  const uint64_t count = dropFrame ? dropFrameCount(frameNumber, counted) : frameNumber;
  // At a count of 95, with 30 counted a second and a rate of 120, this is 3 and the frames are 5 *
  // 4 = 20.
  const uint64_t seconds = count / counted;
  // The track may count more slowly than the video runs: 30 for a clip of 120 frames a second.
  const uint64_t frames = count % counted * (rate / counted);
  const auto text = timecodeText({seconds / 3600, seconds / 60 % 60, seconds % 60}, frames, dropFrame, rate > 100);
  return {text, text ? frames : 0, dropFrame};
}

// Year, month, day, hour, minute and second.
std::optional<std::array<uint32_t, 6>> parseDateTime(std::string_view text) {
  std::array<uint32_t, 6> numbers{};
  for (size_t i = 0; i < numbers.size(); ++i) {
    // The year and the hour, at 0 and 3, have no colon before them.
    if (i % 3 != 0) {
      if (!text.starts_with(':')) return std::nullopt;
      text.remove_prefix(1);
    }
    // A blank rest gives npos, which must be cut to the size before it is removed.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), numbers[i]);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(end - text.data());
  }
  return numbers;
}

// Hosts without the extended features count every frame. The others count pairs of frames at high rates, and know
// no drop-frame form.
void applyConvention(std::string& text, uint64_t frames, float framesPerSecond) {
  constexpr size_t kHourSeparator = 2;
  constexpr size_t kFrameSeparator = 8;
  if (!hasExtendedFeatures()) {
    text[kHourSeparator] = '!';
  } else if (framesPerSecond > 60) {
    const uint64_t pair = frames / 2;
    // Frame 46 is pair 23, which is odd and gives ":23"; frame 44 gives ".22".
    text = text.substr(0, kFrameSeparator) + (pair % 2 == 0 ? '.' : ':') + padded(pair, 2).substr(0, 2);
  } else {
    text[kFrameSeparator] = ':';
  }
}

}  // namespace

uint64_t dropFrameCount(uint32_t frameNumber, uint32_t framesPerSecond) {
  const uint64_t shortMinute = uint64_t{60} * framesPerSecond - 2;
  const uint64_t tenMinutes = 10 * shortMinute + 2;
  const uint64_t rest = frameNumber % tenMinutes;
  // At 30 frames a second, a short minute has 1798 frames and ten minutes have 17982. Frame 1799
  // is still in the first, full minute; 1800 gives (1800 - 2) / 1798 = 1 and so the count 1802,
  // which reads 00:01:00;02. A rest below 2 is singled out because the subtraction would wrap.
  const uint64_t shortMinutes = 9 * (frameNumber / tenMinutes) + (rest < 2 ? 0 : (rest - 2) / shortMinute);
  return frameNumber + 2 * shortMinutes;
}

MovieStartTimes movieStartTimes(const MovClipHeader& header, std::optional<uint32_t> frameNumber) {
  const float framesPerSecond = header.frameRate.value();
  const EdgeTimecode edge = frameNumber ? formatTimecode(header, *frameNumber) : EdgeTimecode{};

  MovieStartTimes times;
  std::optional<std::string> absolute;
  if (const auto recorded = parseDateTime(header.recordedDateTime)) {
    const auto [year, month, day, hour, minute, second] = *recorded;
    if (year >= 1000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
      times.localDate = padded(year, 4) + padded(month, 2) + padded(day, 2);
    }
    // The time is judged apart from the date, so a bad date does not cost the absolute timecode.
    if (hour <= 23 && minute <= 59 && second <= 59) {
      times.localTime = padded(hour, 2) + padded(minute, 2) + padded(second, 2);
      absolute = timecodeText({hour, minute, second}, edge.frames, edge.dropFrame, framesPerSecond > 100);
    }
  }

  const char* fallback = edge.dropFrame ? "01:00:00;00" : "01:00:00:00";
  times.edgeTimecode = edge.text.value_or(fallback);
  times.absoluteTimecode = absolute.value_or(fallback);
  times.preferAbsolute = absolute && !edge.text;
  applyConvention(times.edgeTimecode, edge.frames, framesPerSecond);
  applyConvention(times.absoluteTimecode, edge.frames, framesPerSecond);
  return times;
}

}  // namespace k7z
