#pragma once

#include <cstdint>
#include <string>

#include "metadata/clip_info.h"
#include "metadata/pixel_map.h"

namespace k7z {

// What one file of a clip says about itself. `MediaFile::open` fills it; `ClipFileSet` compares and sums it.
struct ClipFileInfo {
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint16_t headerKind = 0;          // kHeaderKindZ1 for old headers, else the camera model code
  uint64_t headerRegionSize = 0;    // the header atom and the pixel-map atom
  int64_t frameHeaderReadSize = 0;  // of a frame, enough to hold its parameter block; -1 for the whole frame
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frameRateNumerator = 0;
  uint32_t frameRateDenominator = 0;
  uint32_t headerWord = 0;
  uint32_t audioChannelCount = 0;

  uint64_t videoFrameCount = 0;
  uint64_t audioBlockCount = 0;
  uint64_t audioSampleCount = 0;  // for each channel

  // The file as it was opened (FileHandle::name): on disk its absolute path, which a later change of the current
  // folder does not move, or the name that a host's interface was given.
  std::string path;
  std::string fileName;  // as recorded in the header, which need not be the file's name today
  ClipUuid clipId{};
  decltype(ClipInfo::rawHeader) rawHeader{};

  // Whole atoms, in bytes.
  uint64_t largestVideoFrame = 0;
  uint64_t largestAudioBlock = 0;
  uint64_t largestTrackItem = 0;

  uint8_t trackCount = 0;
  ClipRecordingInfo::PerTrack trackTypes{};
  ClipRecordingInfo::PerTrack trackCodes{};
  ClipRecordingInfo::PerTrack trackItemSizes{};  // of the inner header that each item begins with
  ClipRecordingInfo::PerTrack trackItemCounts{};

  int32_t exposureMode = 0;    // 2 and 3 have two video streams
  bool audioFlagHigh = false;  // audio words are little-endian
  bool audioFlagLow = false;   // 24-bit samples in 32-bit words
  uint8_t recordMode = 0;
  int32_t firmwareBuild = 0;  // -1 when unknown

  bool pixelMapPresent = false;
  PixelMap pixelMap;  // one that has entries before the open is kept, and the file's own is not read

  // Movie files only.
  std::string absoluteTimecodeText;
  std::string edgeTimecodeText;
};

}  // namespace k7z
