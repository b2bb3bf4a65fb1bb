// A video sample: a few boxes that describe the frame, then its JPEG XS code-stream.
//
//   QRIX header
//     QRFM  version
//     QRFH  QRHM (version), then one QRMT for each tag
//     QRTH  QRTI (version, payload length), QRTA
//   payload
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "movie/boxes/box_reader.h"
#include "movie/boxes/camera_tags.h"

namespace k7z {

// The values of a frame's tags. One that the frame lacks is zero or empty.
struct QrixFrameInfo {
  struct CfaPattern {
    std::array<uint16_t, 2> repeat{};
    std::array<uint8_t, 4> colors{};
  };

  template <size_t N>
  struct LensCorrection {
    uint8_t mode;
    std::array<float, N> coefficients;
  };

  // Mosaic samples coded around the picture.
  struct Margins {
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t top = 0;
    uint8_t bottom = 0;
  };

  // 16-bit codes.
  struct Levels {
    uint16_t black = 0;
    uint16_t grey = 0;
    uint16_t white = 0;
  };

  // The white balance that the camera used.
  struct Gains {
    float red = 0;
    float blue = 0;
  };

  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bitsPerSample = 0;
  uint16_t orientation = 0;  // In the TIFF numbering.
  float exposureTime = 0;    // In seconds.
  float fNumber = 0;
  CfaPattern cfaPattern;
  uint32_t exposureIndex = 0;
  SignedRational exposureBias;  // In sixths of a stop.
  float focalLength = 0;
  std::optional<LensCorrection<4>> lensDistortion;
  std::optional<LensCorrection<5>> tag06Values;
  std::optional<std::array<float, 2>> lensCenter;  // In pixels.
  Gains nativeGains;
  Margins margins;
  uint16_t tag0DValue = 0;
  float kelvin = 0;
  Levels levels;
  std::array<float, 9> cameraToXyz{};  // Row by row.
};

struct FrameTagRecord {
  uint64_t frameHeaderSize = 0;  // The bytes of the frame before QRTH.
  QrixFrameInfo info;
  std::vector<uint8_t> embeddedHeaderTags;  // A block of tagged items, as in a K7Z header.
};

// Both throw MP4StreamException if a box is damaged, out of place or of an unknown version.

// Reads from the start of a frame to the end of QRFH. It also throws if the camera marks one of the values of
// QrixFrameInfo as not recorded.
FrameTagRecord readFrameTags(BoxReader& in);
// Goes on to the end of QRTH, where the payload starts, and answers the payload's length.
uint32_t readPayloadLength(BoxReader& in);

}  // namespace k7z
