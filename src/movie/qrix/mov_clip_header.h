#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/boxes/camera_tags.h"
#include "movie/boxes/sample_entries.h"

namespace k7z {

class MoovBox;

// What a movie's tracks and camera tags say about the clip. Whatever they lack is zero or empty.
struct MovClipHeader {
  // The first video track.
  uint32_t codec = 0;  // QRIX, PZAV or PK7Z.
  uint32_t videoSampleCount = 0;
  uint32_t videoTimescale = 0;
  double trackWidth = 0;
  double trackHeight = 0;

  // The first sound track.
  PcmFormat audio;
  uint32_t audioSampleCount = 0;
  uint64_t audioChunkCount = 0;

  // The first timecode track.
  TimecodeFormat timecode;
  uint64_t timecodeSampleOffset = 0;

  // The camera tags.
  std::array<uint8_t, 16> clipDigest{};
  std::string cameraModel;
  std::string firmwareVersion;
  std::string bodySerialNumber;
  std::string lensMake;
  std::string lensModel;
  std::string lensSerialNumber;
  std::string recordedDateTime;  // As in "2023:07:14 09:05:03".
  Rational frameRate;
  Rational recordFrameRate;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t exposureProgram = 0;
  Rational exposureTime;  // In seconds.
  Rational focalLength;
  uint16_t whiteBalanceKelvin = 0;
  std::string whiteBalanceText;
  std::vector<SignedRational> whiteBalanceAdjust;
  std::vector<CalibrationRecord> calibrationPoints;  // At most ten, none with a zero temperature or denominator.
  std::vector<uint32_t> channelValues;               // The bits of one float for each audio channel.
  std::vector<uint8_t> embeddedHeaderTags;           // A block of tagged items, as in a K7Z header.
};

// Adds what `moov` says to `header`. False if its video track is incomplete or in a foreign format.
bool readMovClipHeader(const MoovBox& moov, MovClipHeader& header);

}  // namespace k7z
