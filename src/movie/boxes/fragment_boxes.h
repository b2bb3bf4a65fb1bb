// Movie fragments: the defaults that the movie announces, the fragments themselves, and their segment index.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "movie/boxes/box.h"

namespace k7z {

struct FragmentSample {
  uint32_t duration = 0;
  uint32_t size = 0;
  uint32_t flags = 0;
  uint32_t compositionOffset = 0;
};

class MehdBox : public FullBox {
 public:
  uint64_t fragmentDuration = 0;

 private:
  void readFields(BoxReader& in) override;
};

class TrexBox : public FullBox {
 public:
  uint32_t trackId = 0;
  uint32_t sampleDescriptionIndex = 0;
  FragmentSample defaults;

 private:
  void readFields(BoxReader& in) override;
};

class MvexBox : public Box {
  void readPayload(BoxReader& in) override;
};

class MfhdBox : public FullBox {
 public:
  uint32_t sequenceNumber = 0;

 private:
  void readFields(BoxReader& in) override;
};

class TfhdBox : public FullBox {
 public:
  // This box's defaults over those of the track, which may be null.
  FragmentSample sampleDefaults(const TrexBox* trex) const;

  uint32_t trackId = 0;
  std::optional<uint64_t> baseDataOffset;  // Without it, the offset of the moof box.
  std::optional<uint32_t> sampleDescriptionIndex;
  std::optional<uint32_t> defaultDuration;
  std::optional<uint32_t> defaultSize;
  std::optional<uint32_t> defaultFlags;

 private:
  void readFields(BoxReader& in) override;
};

class TfdtBox : public FullBox {
 public:
  uint64_t baseMediaDecodeTime = 0;

 private:
  void readFields(BoxReader& in) override;
};

class TrunBox : public FullBox {
 public:
  // `index` must be below sampleCount. What the run does not store comes from `defaults`.
  FragmentSample sample(uint32_t index, const FragmentSample& defaults) const;

  uint32_t sampleCount = 0;  // Not bounded by the box when the samples take all from the defaults.
  int32_t dataOffset = 0;
  uint32_t firstSampleFlags = 0;

 private:
  void readFields(BoxReader& in) override;

  std::vector<uint32_t> storedFields_;  // Sample after sample.
};

class TrafBox : public Box {
  void readPayload(BoxReader& in) override;
};

class MoofBox : public Box {
  void readPayload(BoxReader& in) override;
};

class SidxBox : public FullBox {
 public:
  struct Reference {
    uint8_t referenceType;
    uint32_t referencedSize;
    uint32_t subsegmentDuration;
    bool startsWithSap;
    uint8_t sapType;
    uint32_t sapDeltaTime;
  };

  uint32_t referenceId = 0;
  uint32_t timescale = 0;
  uint64_t earliestPresentationTime = 0;
  uint64_t firstOffset = 0;
  std::vector<Reference> references;

 private:
  void readFields(BoxReader& in) override;
};

}  // namespace k7z
