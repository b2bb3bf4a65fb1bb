#pragma once

#include <k7z/tracks.h>

#include "decode/clip/clip_reader.h"

namespace k7z {

// The first track of motion-sensor records that holds any. A clip without one has no records.
class MotionTrack {
 public:
  explicit MotionTrack(ClipReader& reader);

  uint64_t motionRecordCount() const { return recordCount_; }
  // A `count` of 0 reads to the end. Samples written before a failure stay written.
  bool motionSamples(MotionSample* out, uint64_t first, uint64_t count) const;

 private:
  bool adopt(size_t track);
  uint64_t recordsInItem(uint64_t item) const;
  MotionSample readRecord(ByteBuffer& in) const;

  ClipReader& reader_;
  size_t track_ = 0;
  uint64_t headSize_ = 0;  // Of each item, as its indexed size counts it.
  size_t recordSize_ = 0;
  uint64_t recordCount_ = 0;
};

}  // namespace k7z
