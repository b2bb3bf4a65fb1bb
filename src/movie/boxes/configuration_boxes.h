// What sample entries hold to set up a decoder: the AVC, MVC and HEVC records (ISO 14496-15), the elementary stream
// descriptor (ISO 14496-1) and the colour box. No clip value depends on them.
#pragma once

#include <cstdint>
#include <vector>

#include "movie/boxes/box.h"

namespace k7z {

// Marks a parameter set among the children of a configuration record. Its header is the 16-bit length field.
class NalBox : public Box {
 public:
  uint8_t nalUnitType = 0;
};

class AvcCBox : public Box {
 public:
  uint8_t configurationVersion = 0;
  uint8_t profileIndication = 0;
  uint8_t profileCompatibility = 0;
  uint8_t levelIndication = 0;
  uint8_t nalLengthSize = 0;  // From 1 to 4.

 private:
  void readPayload(BoxReader& in) override;
};

class MvcCBox : public Box {
 public:
  uint8_t nalLengthSize = 0;

 private:
  void readPayload(BoxReader& in) override;
};

class HvcCBox : public Box {
 public:
  uint8_t configurationVersion = 0;
  uint8_t profileSpace = 0;
  uint8_t tierFlag = 0;
  uint8_t profileIdc = 0;
  uint32_t profileCompatibilityFlags = 0;
  uint64_t constraintIndicatorFlags = 0;  // 48 bits.
  uint8_t levelIdc = 0;
  uint16_t minSpatialSegmentationIdc = 0;
  uint8_t parallelismType = 0;
  uint8_t chromaFormat = 0;
  uint8_t lumaBitDepthMinus8 = 0;
  uint8_t chromaBitDepthMinus8 = 0;
  uint16_t averageFrameRate = 0;
  uint8_t constantFrameRate = 0;
  uint8_t temporalLayerCount = 0;
  bool temporalIdNested = false;
  uint8_t nalLengthSize = 0;

 private:
  void readPayload(BoxReader& in) override;
};

class EsdsBox : public FullBox {
 public:
  uint8_t objectTypeIndication = 0;
  uint8_t streamType = 0;
  uint32_t maxBitRate = 0;
  uint32_t averageBitRate = 0;
  std::vector<uint8_t> decoderSpecificInfo;

 private:
  void readFields(BoxReader& in) override;
};

// Marks an embedded ICC profile as the child of its colour box. It has no header.
class IccProfileBox : public Box {};

class ColrBox : public Box {
 public:
  uint32_t colorType = 0;
  // For the types nclx and nclc.
  uint16_t colorPrimaries = 0;
  uint16_t transferCharacteristics = 0;
  uint16_t matrixCoefficients = 0;
  bool fullRange = false;

 private:
  void readPayload(BoxReader& in) override;
};

}  // namespace k7z
