// The movie's user data: a copyright notice, and the boxes in which the camera describes the recording.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/boxes/box.h"
#include "movie/boxes/camera_tags.h"

namespace k7z {

class CprtBox : public FullBox {
 public:
  std::string language;
  std::u16string notice;  // UTF-16 if the file marks it so, else one unit for each byte.

 private:
  void readFields(BoxReader& in) override;
};

class PchdBox : public Box {
 public:
  std::array<uint8_t, 6> bytes{};
  std::array<uint16_t, 2> values{};

 private:
  void readPayload(BoxReader& in) override;
};

// The camera tag table.
class PctgBox : public Box {
 public:
  std::vector<PctgEntry> entries;

 private:
  void readPayload(BoxReader& in) override;
};

class PcdtBox : public Box {
 public:
  // The clip identifier: MD5 of as many bytes as the tag table's box has, taken from behind its header. So it covers
  // the 8 bytes that follow the box, and is zero if the file ends before them.
  std::array<uint8_t, 16> digest{};

 private:
  void readPayload(BoxReader& in) override;
};

class UdtaBox : public Box {
  void readPayload(BoxReader& in) override;
};

}  // namespace k7z
