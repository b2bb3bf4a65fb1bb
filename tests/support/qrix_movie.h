// Writes Qrix movies as the cameras do.
//
//   QrixMovie movie = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
//   movie.frameCount = 3;
//   movie.audio = MovieAudio{};
//   writeFileBytes(path, buildMovie(movie).bytes);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_data.h"

namespace k7z::test {

// Both kinds of tags are kept by group << 16 | tag.
struct CameraTag {
  uint16_t dataType;
  uint16_t count;
  Bytes values;
};
using CameraTags = std::map<uint32_t, CameraTag>;
// A tag without a value is written as "not recorded".
using FrameTags = std::map<uint32_t, std::optional<Bytes>>;

CameraTag textTag(std::string_view text);
CameraTag shortTag(uint16_t value);
// Numerator and denominator in turn.
CameraTag rationalTag(const std::vector<uint32_t>& terms);
CameraTag blockTag(Bytes bytes);

// Sample values come from movieAudioWord.
struct MovieAudio {
  static constexpr uint32_t kPackedInteger = 12;
  static constexpr uint32_t kPackedFloat = 9;
  static constexpr uint32_t kBigEndian = 2;

  uint32_t channels = 2;
  uint32_t bits = 24;
  uint32_t flags = kPackedInteger;
  double sampleRate = 48000;
  std::vector<uint32_t> chunkSamples = {100, 100, 37};
  bool wideOffsets = true;
};

struct MovieTimecode {
  uint32_t frameNumber = 0;
  bool dropFrame = false;
  uint8_t framesPerSecond = 24;
  uint32_t frameDuration = 1001;
};

struct QrixMovie {
  std::vector<Bytes> codestreams{};  // repeated as often as frameCount needs
  size_t frameCount = 1;
  uint32_t codedWidth = 0;
  uint32_t codedHeight = 0;
  uint32_t timescale = 24000;
  std::string brand = "pevr";
  std::string sampleEntry = "QRIX";
  CameraTags cameraTags{};
  FrameTags frameTags{};
  std::function<void(FrameTags& tags, size_t frame)> editFrameTags{};  // frames are counted from 0
  std::optional<MovieAudio> audio{};
  std::optional<MovieTimecode> timecode{};
  bool moovFirst = true;  // otherwise the first frame is at byte 4096
  uint64_t holeSize = 0;  // unwritten bytes after the first frame, for huge offsets
};

struct MovieMargins {
  uint8_t left = 4;  // the decoder needs at least 4
  uint8_t right = 4;
  uint8_t top = 0;
  uint8_t bottom = 0;
};

// The white balance that qrixMovie records, and the gains that make its greys neutral.
inline constexpr uint16_t kMovieKelvin = 5600;
inline constexpr float kMovieRedGain = 2.0f;
inline constexpr float kMovieBlueGain = 1.5f;

// A one-frame movie with every tag that a clip needs: 24000/1001, ISO 800, black at 4033 and white at 61646 of 65535.
QrixMovie qrixMovie(Bytes codestream, uint32_t codedWidth, uint32_t codedHeight, const MovieMargins& margins = {});

struct BuiltMovie {
  Bytes bytes;              // the file without its hole
  uint64_t holeOffset = 0;  // where QrixMovie::holeSize bytes are left out
  std::vector<uint64_t> frameOffsets;
};

BuiltMovie buildMovie(const QrixMovie& movie);

// One sample as a clip delivers it: 24 bits in the top of the word, or the bits of a float between -1 and 1.
uint32_t movieAudioWord(const MovieAudio& audio, uint64_t position, uint32_t channel);

}  // namespace k7z::test
