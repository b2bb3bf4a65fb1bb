// The file type, the movie and its tracks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "movie/boxes/box.h"
#include "movie/boxes/media_boxes.h"
#include "movie/boxes/sample_tables.h"

namespace k7z {

class TrexBox;

class FtypBox : public Box {
 public:
  uint32_t majorBrand = 0;
  uint32_t minorVersion = 0;
  std::vector<uint32_t> compatibleBrands;

 private:
  void readPayload(BoxReader& in) override;
};

class MvhdBox : public FullBox {
 public:
  MediaTimes times;
  uint32_t rate = 0;    // Fixed point, 16.16.
  uint16_t volume = 0;  // Fixed point, 8.8.
  std::array<uint32_t, 9> matrix{};
  uint32_t nextTrackId = 0;

 private:
  void readFields(BoxReader& in) override;
};

class TkhdBox : public FullBox {
 public:
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint32_t trackId = 0;
  uint64_t duration = 0;
  int16_t layer = 0;
  int16_t alternateGroup = 0;
  uint16_t volume = 0;  // Fixed point, 8.8.
  std::array<uint32_t, 9> matrix{};
  double width = 0;  // Below 65536.
  double height = 0;

 private:
  void readFields(BoxReader& in) override;
};

class TrakBox : public Box {
 public:
  const StblBox* stbl() const { return findPath<MdiaBox, MinfBox, StblBox>(); }

  // One of the sample tables. Null if it, or a box on the way to it, is missing.
  template <typename Table>
  const Table* findTable() const {
    return findPath<MdiaBox, MinfBox, StblBox, Table>();
  }

  MediaKind kind = MEDIA_KIND_NONE;  // Stays so in a damaged track.

 private:
  void readPayload(BoxReader& in) override;
};

// Keeps damaged children too, with what they had read.
class MoovBox : public Box {
 public:
  const TrakBox* findTrackByKind(MediaKind kind) const;
  const TrakBox* findTrackById(uint32_t trackId) const;
  const TrexBox* findTrex(uint32_t trackId) const;

 private:
  void readPayload(BoxReader& in) override;
};

}  // namespace k7z
