#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/atom_cursor.h"

namespace k7z {

// The atom that begins every segment file: ZAV1 before version 5, ZAV2 from then on.
struct ClipHeaderAtom {
  // Steps the cursor to its next atom and parses that. Nothing if it is no header, is cut short or is refused.
  static std::optional<ClipHeaderAtom> read(AtomCursor& cursor);
  // The same for a payload in memory.
  static std::optional<ClipHeaderAtom> fromBuffer(ByteSpan payload);

  uint16_t version() const { return static_cast<uint16_t>(versionMajor << 8 | versionMinor); }
  bool hasStreamB() const;
  // As CameraLookSettings::exposureMode.
  int32_t exposureMode() const;

  uint64_t atomSize = 0;
  uint8_t versionMajor = 0;
  uint8_t versionMinor = 0;
  uint16_t headerKind = 0;  // kHeaderKindZ1, or from version 5 on the camera model code
  uint32_t headerWord = 0;  // versions 3 and 4
  uint8_t alignmentExponent = 0;
  uint8_t recordMode = 0;
  std::array<uint8_t, 16> clipId{};
  std::array<uint8_t, 16> fileId{};
  std::string fileName;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frameRateNumerator = 0;
  uint16_t frameRateDenominator = 1;  // never 0
  uint8_t videoStreamCount = 1;
  uint8_t videoFlags = 1;    // of the first stream; see VideoFlags
  uint32_t streamOrder = 0;  // which of the file's streams, from 0, is stream A
  bool pixelMapPresent = false;

  uint8_t audioChannelCount = 0;
  uint32_t channelMask = 0;  // four bits a channel; from version 5 on
  bool audioFlagHigh = false;
  bool audioFlagLow = false;

  uint8_t trackCount = 0;
  std::array<uint32_t, 16> trackTypes{};
  std::array<uint32_t, 16> trackCodes{};

  // From the tagged items, which repeat those of the segment's first frame. Version 5 and later.
  size_t tagBlockOffset = 0;         // in the payload; the items run to its end
  uint16_t frameHeaderReadSize = 0;  // a frame atom's head and parameter block, generously
  int32_t firmwareBuild = -1;
  char cameraPositionLetter = 0;
  std::array<uint8_t, 2> idBytes{};
  uint8_t stereoCode = 0;
  uint8_t headerFlagByte = 0;
};

// The codec that a header announces, 1..4, numbered as CodecKind.
uint32_t codecKindForHeader(uint16_t version, uint8_t videoFlags);

// The number of channels in a channel mask.
int countNonZeroNibbles(uint32_t mask);

// Adds the channel that certain firmware builds left out of their masks.
uint32_t repairChannelMask(uint32_t mask, int32_t firmwareBuild);

}  // namespace k7z
