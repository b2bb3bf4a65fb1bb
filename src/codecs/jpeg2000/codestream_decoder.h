// Decodes one code-stream in three phases: packets, code-blocks, rows. Each is a list of small items that all the
// slices share, so one slice could do everything and any number keep busy.
#pragma once

#include <atomic>
#include <vector>

#include "codecs/jpeg2000/block_batches.h"
#include "codecs/jpeg2000/packet_order.h"
#include "codecs/jpeg2000/synthesis.h"
#include "codecs/jpeg2000/work_list.h"

namespace k7z::j2k {

class CodestreamDecoder {
 public:
  // One row of one tile. `area` is the tile's at the decoded resolution, and y one of its rows.
  struct Row {
    size_t tile;
    size_t component;
    Rect area;
    int64_t y;
    const void* samples;
  };

  // The stream must have the selected components and levels.
  CodestreamDecoder(Codestream stream, Selection selection, int sliceCount);

  const Codestream& stream() const { return stream_; }
  Rect decodedArea() const { return stream_.image.reduced(selection_.discard); }

  // Does a share of the work. If the stream is damaged, one slice throws and others may answer false.
  bool decodeSlice(int slice, RowForm form, FunctionRef<void(const Row&)> receive);

 private:
  // Packets that can be read without any others.
  struct PacketRun {
    size_t tile;
    bool wholeTile;
    size_t component;  // If not the whole tile.
  };

  struct RowRun {
    size_t tile;
    size_t component;
    int64_t firstRow;
    int64_t endRow;
  };

  void planPacketRuns();
  void planRowRuns(int sliceCount);
  void readPacketRun(size_t number, Arena& arena);
  std::span<TileComponent> componentsOf(size_t tile);

  const Codestream stream_;
  const Selection selection_;
  std::vector<Arena> arenas_;              // One for each slice.
  std::vector<TileComponent> components_;  // Tile after tile.

  std::vector<PacketRun> packetRuns_;
  std::vector<std::span<RankedBlock>> codedBlocks_;  // What each packet run found.
  std::atomic<size_t> work_ = 0;                     // That those blocks will take.
  BlockBatches batches_;
  std::vector<RowRun> rowRuns_;

  WorkList packetWork_;
  WorkList blockWork_;
  WorkList rowWork_;
};

}  // namespace k7z::j2k
