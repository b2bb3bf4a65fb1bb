// A track's sample descriptions, and the tables that map its samples to times, chunks and file offsets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "movie/boxes/box.h"

namespace k7z {

class PcmSampleEntry;
class SampleEntry;
class TimecodeSampleEntry;

// Its children are the sample entries.
class StsdBox : public FullBox {
 public:
  // The first entry of a type that the cameras record pictures in: QRIX, PZAV or PK7Z.
  const SampleEntry* frameSampleEntry() const;
  const SampleEntry* hintSampleEntry() const;
  const PcmSampleEntry* lpcmEntry() const;
  const TimecodeSampleEntry* tmcdEntry() const;

 private:
  void readFields(BoxReader& in) override;
};

// A value for each sample, stored as runs.
class SampleRunsBox : public FullBox {
 public:
  struct Run {
    uint32_t sampleCount;
    uint32_t value;
  };
  std::vector<Run> entries;

 private:
  void readFields(BoxReader& in) override;
};

class SttsBox : public SampleRunsBox {};  // Durations.
class CttsBox : public SampleRunsBox {};  // Composition offsets, as their 32-bit patterns.

class StssBox : public FullBox {
 public:
  std::vector<uint32_t> syncSamples;

 private:
  void readFields(BoxReader& in) override;
};

class StszBox : public FullBox {
 public:
  // `index` must be below sampleCount.
  uint32_t sampleSize(uint64_t index) const { return uniformSize ? uniformSize : sizes[index]; }

  uint32_t uniformSize = 0;
  uint32_t sampleCount = 0;
  std::vector<uint32_t> sizes;  // Only without a uniform size.

 private:
  void readFields(BoxReader& in) override;
};

class StscBox : public FullBox {
 public:
  struct Run {
    uint32_t firstChunk;  // Counted from 1.
    uint32_t samplesPerChunk;
    uint32_t description;
  };
  std::vector<Run> entries;

 private:
  void readFields(BoxReader& in) override;
};

class ChunkOffsetsBox : public FullBox {
 public:
  std::vector<uint64_t> offsets;

 private:
  void readFields(BoxReader& in) override;
};

class StcoBox : public ChunkOffsetsBox {};
class Co64Box : public ChunkOffsetsBox {};

class StblBox : public Box {
 public:
  // Both are empty without their box. A stco box goes before a co64 box.
  std::span<const StscBox::Run> sampleToChunk() const;
  std::span<const uint64_t> chunkOffsets() const;

 private:
  void readPayload(BoxReader& in) override;
};

}  // namespace k7z
