// MPEG media transport (ISO 23008-1): the processing unit box and the samples of a hint track.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "movie/boxes/box.h"

namespace k7z {

class MmpuBox : public FullBox {
 public:
  bool isComplete = false;
  uint32_t sequenceNumber = 0;
  uint32_t assetIdScheme = 0;
  std::vector<uint8_t> assetId;

 private:
  void readFields(BoxReader& in) override;
};

class MuliBox : public Box {
 public:
  uint8_t layerId = 0;
  uint8_t temporalId = 0;

 private:
  void readPayload(BoxReader& in) override;
};

struct MmtHintSample {
  uint32_t sequenceNumber = 0;
  bool isTimed = false;
  // Of a timed sample.
  int8_t trackReferenceIndex = 0;
  uint32_t movieFragmentSequenceNumber = 0;
  uint32_t sampleNumber = 0;
  uint8_t priority = 0;
  uint8_t dependencyCounter = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  std::unique_ptr<MuliBox> multiLayerInfo;
  // Of any other.
  uint16_t itemId = 0;
};

// Reads the sample that `in` spans; `isTimed` comes from the track's sample entry. Nothing if it is damaged.
std::optional<MmtHintSample> parseMmtHintSample(BoxReader in, bool isTimed);

}  // namespace k7z
