// The entries of a sample description box, one class for each coded format.
#pragma once

#include <cstdint>
#include <string>

#include "movie/boxes/box.h"

namespace k7z {

// An entry of a type without a class is known by that type alone. The cameras' picture formats are among those.
class SampleEntry : public Box {
 public:
  uint16_t dataReferenceIndex = 0;

 protected:
  void readEntryHead(BoxReader& in);

 private:
  void readPayload(BoxReader& in) override;
};

class VisualSampleEntry : public SampleEntry {
 public:
  uint16_t version = 0;
  uint16_t revision = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t horizontalResolution = 0;  // Fixed point, 16.16.
  uint32_t verticalResolution = 0;
  uint16_t frameCount = 0;
  std::string compressorName;
  uint16_t depth = 0;

 protected:
  void readVisualFields(BoxReader& in);
};

class AvcSampleEntry : public VisualSampleEntry {
  void readPayload(BoxReader& in) override;
};

// Has the type hvc1 also where the file says hev1.
class HevcSampleEntry : public VisualSampleEntry {
  void readPayload(BoxReader& in) override;
};

class Mp4VisualSampleEntry : public VisualSampleEntry {
  void readPayload(BoxReader& in) override;
};

class AudioSampleEntry : public SampleEntry {
 public:
  uint16_t version = 0;
  uint16_t revision = 0;
  uint32_t vendor = 0;
  // The rest is stored by versions 0 and 1 only.
  uint16_t channelCount = 0;
  uint16_t sampleSize = 0;  // In bits.
  uint16_t compressionId = 0;
  uint16_t packetSize = 0;
  uint32_t sampleRate = 0;  // Fixed point, 16.16.

 protected:
  void readSoundFields(BoxReader& in);
};

class Mp4AudioSampleEntry : public AudioSampleEntry {
  void readPayload(BoxReader& in) override;
};

struct PcmFormat {
  static constexpr uint32_t kFloat = 1;
  static constexpr uint32_t kBigEndian = 2;
  static constexpr uint32_t kSignedInteger = 4;
  static constexpr uint32_t kPacked = 8;

  double sampleRate = 0;
  uint32_t channelCount = 0;
  uint32_t bitsPerChannel = 0;
  uint32_t flags = 0;
  uint32_t bytesPerPacket = 0;
  uint32_t framesPerPacket = 0;
};

class PcmSampleEntry : public AudioSampleEntry {
 public:
  PcmFormat format;  // All zero unless the version is 2.

 private:
  void readPayload(BoxReader& in) override;
};

class Mp4SystemSampleEntry : public SampleEntry {
  void readPayload(BoxReader& in) override;
};

struct TimecodeFormat {
  static constexpr uint32_t kDropFrame = 1;

  uint32_t flags = 0;
  uint32_t timescale = 0;
  uint32_t frameDuration = 0;
  uint8_t numberOfFrames = 0;  // How many the timecode counts in a second.
};

class TimecodeSampleEntry : public SampleEntry {
 public:
  TimecodeFormat format;

 private:
  void readPayload(BoxReader& in) override;
};

class HintSampleEntry : public SampleEntry {
 public:
  uint16_t hintTrackVersion = 1;
  uint16_t highestCompatibleVersion = 1;

 protected:
  void readHintFields(BoxReader& in);
};

class RtpHintSampleEntry : public HintSampleEntry {
 public:
  uint32_t maxPacketSize = 0;

 private:
  void readPayload(BoxReader& in) override;
};

class MmtHintSampleEntry : public HintSampleEntry {
 public:
  uint16_t packetId = 0;
  bool hasMfus = false;
  bool isTimed = false;

 private:
  void readPayload(BoxReader& in) override;
};

}  // namespace k7z
