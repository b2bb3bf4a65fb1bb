// The boxes between a track and its sample tables: edits, media headers and data references.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/boxes/box.h"

namespace k7z {

// Told by a track's media header.
enum MediaKind : int32_t {
  MEDIA_KIND_VIDEO = 0,
  MEDIA_KIND_SOUND = 1,
  MEDIA_KIND_HINT = 3,
  MEDIA_KIND_NULL = 4,  // The cameras' timecode track.
  MEDIA_KIND_NONE = 5,
};

// How the movie header and a track's media header both begin.
struct MediaTimes {
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint32_t timescale = 0;  // Units a second.
  uint64_t duration = 0;
};

MediaTimes readMediaTimes(BoxReader& in, uint8_t version);

class ElstBox : public FullBox {
 public:
  struct Edit {
    uint64_t segmentDuration;
    uint64_t mediaTime;  // Not sign-extended.
    uint32_t mediaRate;  // Fixed point, 16.16.
  };
  std::vector<Edit> entries;

 private:
  void readFields(BoxReader& in) override;
};

class EdtsBox : public Box {
  void readPayload(BoxReader& in) override;
};

class MdhdBox : public FullBox {
 public:
  MediaTimes times;
  std::string language;
  uint16_t quality = 0;

 private:
  void readFields(BoxReader& in) override;
};

class HdlrBox : public FullBox {
 public:
  uint32_t handlerType = 0;
  std::vector<uint8_t> name;  // As stored: writers differ on a length byte before it and a zero after it.

 private:
  void readFields(BoxReader& in) override;
};

class VmhdBox : public FullBox {
 public:
  uint16_t graphicsMode = 0;
  std::array<uint16_t, 3> color{};

 private:
  void readFields(BoxReader& in) override;
};

class SmhdBox : public FullBox {
 public:
  uint16_t balance = 0;  // Fixed point, 8.8.

 private:
  void readFields(BoxReader& in) override;
};

class HmhdBox : public FullBox {
 public:
  uint16_t maxPduSize = 0;
  uint16_t averagePduSize = 0;
  uint32_t maxBitRate = 0;
  uint32_t averageBitRate = 0;

 private:
  void readFields(BoxReader& in) override;
};

class NmhdBox : public FullBox {};

// An entry of a data reference box. Types other than the three below have no fields.
class DataEntryBox : public FullBox {};

class UrlBox : public DataEntryBox {
 public:
  std::string location;

 private:
  void readFields(BoxReader& in) override;
};

class UrnBox : public DataEntryBox {
 public:
  std::string name;
  std::string location;

 private:
  void readFields(BoxReader& in) override;
};

class AlisBox : public DataEntryBox {
 public:
  std::string aliasData;

 private:
  void readFields(BoxReader& in) override;
};

class DrefBox : public FullBox {
  void readFields(BoxReader& in) override;
};

class DinfBox : public Box {
  void readPayload(BoxReader& in) override;
};

class MinfBox : public Box {
 public:
  MediaKind kind = MEDIA_KIND_NONE;  // Of the last media header.

 private:
  void readPayload(BoxReader& in) override;
};

class MdiaBox : public Box {
  void readPayload(BoxReader& in) override;
};

}  // namespace k7z
