// The decoder of one compressed frame part. Its user creates it, attaches a sink, runs every job, and then finishes
// the sink:
//
//   auto decoder = createTileDecoder(part, job, threads);
//   decoder->attachSink(sink);
//   parallelFor(decoder->jobCount(), [&](size_t n) { if (!decoder->decodeJob(sink, job, n)) failed = true; });
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/tile_table.h"

namespace k7z {

class FrameSink;
struct OutputJob;
class TileDecoder;

// Picks the back-end for the part's codec and prepares every tile. Null if the part is malformed, has no back-end, or
// memory runs out; never throws. The part's bytes must outlive the decoder.
// The job says which planes are wanted at what size; a back-end may correct its sampleEncoding. `threads` is how many
// will run the jobs. The DCT back-end writes each block's scale to blockScaleOut, as far as that reaches.
std::unique_ptr<TileDecoder> createTileDecoder(std::span<const uint8_t> part, OutputJob& job, int threads,
                                               std::span<uint16_t> blockScaleOut = {});

class TileDecoder {
 public:
  TileDecoder(const TileDecoder&) = delete;
  TileDecoder& operator=(const TileDecoder&) = delete;
  virtual ~TileDecoder() = default;

  CodecKind codecKind() const { return table_.codecKind; }
  const TileTable& table() const { return table_; }

  // Tells the sink what it must know of the rows to come. Call it once, before the first job.
  virtual bool attachSink(FrameSink&) { return true; }

  // A job is one slice of one tile. Never 0.
  int jobCount() const { return static_cast<int>(slices_.size()); }

  // Decodes job n into the sink. Each job is run once, in any order, on any threads, at the same time or one after
  // another; the picture is whole when all have returned true. False if n is out of range, the data is damaged or
  // memory runs out; never throws.
  bool decodeJob(FrameSink& sink, const OutputJob& job, int n);

 protected:
  TileDecoder() = default;

  // Whether the back-end honours the table's flips. Parts that ask for one are refused otherwise.
  virtual bool supportsFlip() const { return false; }

  // Reads a tile's headers, fills the entry's size and answers into how many slices the tile is cut; 0 or an exception
  // refuses the part. Called for the tiles in order of entry.index, so a back-end keeps its state for each tile in a
  // vector of its own, and its destructor releases it.
  virtual int initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t> blockScaleOut) = 0;

  // May wait for work that another slice has begun, never for a slice that has not started. May throw.
  virtual bool decodeSlice(FrameSink& sink, const OutputJob& job, const TileEntry& entry, int slice) = 0;

 private:
  friend std::unique_ptr<TileDecoder> createTileDecoder(std::span<const uint8_t>, OutputJob&, int, std::span<uint16_t>);

  struct Slice {
    int tile;
    int number;
  };

  bool open(TileTable table, OutputJob& job, std::span<uint16_t> blockScaleOut);

  TileTable table_;
  std::vector<Slice> slices_;
};

}  // namespace k7z
