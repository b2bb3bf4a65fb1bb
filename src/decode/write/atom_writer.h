#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "container/write/clip_file_writer.h"

namespace k7z {

class MetadataStore;

// Writes clips from a plain stream of version-6 atoms that the host collects in a buffer of its own, `filled` bytes
// long. See K7Z_ICB, K7Z_ICC and K7Z_ICD.
class AtomWriter {
 public:
  AtomWriter(std::string folder, int32_t reelNumber, int32_t clipNumber, uint32_t segmentLimitGiB);

  static int32_t bytesNeeded(const uint8_t* buffer, int32_t& filled);
  // `dropped` and `store` may be null.
  ClipWriterStatus consumeAtom(uint8_t* buffer, int32_t& filled, uint8_t* dropped, MetadataStore* store);

 private:
  ClipWriterStatus writeAtom(ByteSpan atom, MetadataStore* store);

  NewClip nextClip_;  // but for what its header says
  std::unique_ptr<ClipFileWriter> writer_;
};

}  // namespace k7z
