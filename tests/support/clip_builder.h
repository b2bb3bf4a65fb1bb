// Writes K7Z clips of every version, straight from the format's tables.
//
//   ClipDescription clip = clipOfMosaic(mosaic, jpeg2000Encoder());  // or: clip.pictures = {noisePicture(...)}
//   clip.frameCount = 24;
//   clip.tags.f32(13, 3200).u16(59, 1600);                  // white balance and ISO
//   clip.audio = ClipAudio{};
//   const std::string path = writeClip(clip, folder);
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/clip/clip_tags.h"
#include "support/clip/coded_picture.h"
#include "support/clip/jpeg2000_picture.h"

namespace k7z::test {

// 48 kHz, 24 bits. Sample values come from clipAudioWord. Not in version 2.05.
struct ClipAudio {
  uint8_t channels = 2;
  uint32_t samplesPerBlock = 1500;
  std::optional<uint64_t> sampleCount{};  // For each channel; by default just enough for the frames.
  std::optional<uint32_t> channelMask{};  // Four bits a channel; by default 1 for each of `channels`.
  uint8_t descriptorFlags = 0x20;
};

// An extra track (version 5 and later). Its items are spread evenly over the segments.
struct ClipTrack {
  uint32_t type = 4;  // 1 motion, 4 data, 5 markers.
  std::string code = "ET3D";
  std::vector<Bytes> items{};
  Bytes innerHeader{};  // Stored in front of each item.
};

// A sensor pixel map in the plain form (version 5 and later).
struct ClipPixelMap {
  struct Point {
    uint16_t x;
    uint16_t y;
    uint8_t level = 15;
  };
  std::vector<Point> points{};
  uint16_t originX = 0;
  uint16_t originY = 0;
  uint32_t scale = 4095;
  Bytes body{};  // If not empty, stored as the payload from byte 56 on, in place of all the above.
};

// Everything about a clip. Only `pictures` has no default.
struct ClipDescription {
  std::vector<CodedPicture> pictures{};  // Repeated as often as `frameCount` needs. They give the clip its size.
  size_t frameCount = 0;                 // 0: one frame for each picture.
  size_t framesPerSegment = 0;           // 0: a single file.
  std::set<size_t> droppedFrames{};      // Counted from 0 (version 5 and later).

  std::string name = "A001_C001_0101AB";
  uint16_t version = 0;  // 0x205, 0x3xx .. 0x6xx. 0: 5.11 for JPEG 2000 and 6.1 for the other codecs.
  std::optional<std::array<uint8_t, 16>> clipId{};  // By default the name's bytes, last first.
  uint8_t cameraModel = 5;
  uint8_t codecVersion = 0;
  uint32_t frameRateNumerator = 24000;
  uint16_t frameRateDenominator = 1001;
  uint64_t firstFrameNumber = 1;
  uint64_t firstTimestamp = 1000000;  // Advances by a frame's microseconds.
  // Of the first frame. Later frames count on from these, unless they use drop-frame or the rate is above 30.
  std::string edgeTimecode = "01:00:00:00";
  std::string absoluteTimecode = "10:20:30:00";

  // Added to, or replacing, the default items: the names, the timecodes, 5600 K, ISO 800, 20 ms and, from version 5,
  // firmware build 70123, sensor 6 with filter 7, native ISO 400, colour version 4, colour space 15 and gamma 18.
  ClipTags tags{};
  // The last word on the items of one frame (counted from 0) of stream A (0) or B (1).
  std::function<void(ClipTags& tags, size_t frame, int stream)> editTags{};

  std::vector<CodedPicture> secondPictures{};  // Stream B of a dual-exposure clip.
  bool streamsSwapped = false;                 // Stream A is stored as the file's second stream.
  bool secondStreamLeads = true;               // In the file, B's atom comes before A's.

  std::optional<ClipAudio> audio{};
  std::vector<ClipTrack> tracks{};
  std::optional<ClipPixelMap> pixelMap{};

  bool finished = true;   // False leaves out the last segment's indexes and trailer, as a power cut does.
  uint64_t holeSize = 0;  // Unwritten bytes after each segment's first frame; a multiple of 4096. For huge offsets.
};

struct AtomPlace {
  uint64_t offset = 0;
  uint32_t size = 0;  // Head included, padding not. Bit 31: a dropped frame.
};

struct BuiltSegment {
  std::string fileName;
  Bytes bytes;              // The file without its hole.
  uint64_t holeOffset = 0;  // Where ClipDescription::holeSize bytes are left out of `bytes`.
  std::vector<AtomPlace> frames;
  std::vector<AtomPlace> secondFrames;
  std::vector<AtomPlace> audioBlocks;
  std::vector<std::vector<AtomPlace>> trackItems;
};

std::vector<BuiltSegment> buildClip(const ClipDescription& clip);

// Writes the segment files into `folder`, which is made if need be, and returns the path of the first.
std::string writeClip(const ClipDescription& clip, const std::filesystem::path& folder);

// Single atoms with their heads and without padding, as a camera streams them. Everything is counted from 0.
Bytes headerAtom(const ClipDescription& clip, size_t segment = 0);
Bytes pixelMapAtom(const ClipDescription& clip, size_t segment = 0);
Bytes frameAtom(const ClipDescription& clip, size_t frame = 0, int stream = 0);
Bytes audioAtom(const ClipDescription& clip, size_t block);
Bytes trackItemAtom(const ClipDescription& clip, size_t track, size_t item);

// The stored word of one audio sample: a 24-bit pattern in the top bits.
uint32_t clipAudioWord(uint64_t position, uint32_t channel);

// Sensor values in linear light. G1 is at even rows and columns, R to its right and B below it.
struct SensorMosaic {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint16_t> samples{};
};

struct PlaneCoding {
  bool squareRoot = true;  // Stores sqrt(value x 65535), which the decoder squares again.
  uint8_t interPlaneMode = 0;
};

// What the camera does between the sensor and the codec.
CodecPlanes planesOfMosaic(const SensorMosaic& mosaic, const PlaneCoding& coding = {});

// A one-frame clip of the mosaic.
ClipDescription clipOfMosaic(const SensorMosaic& mosaic, const FrameEncoder& encoder, const PlaneCoding& coding = {});

}  // namespace k7z::test
