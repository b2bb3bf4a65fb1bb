// The back-end for CODEC_DCT16. Blocks are coded apart, so a slice is 16 of them and stands alone.
#pragma once

#include <memory>

#include "codecs/tile_decoder.h"

namespace k7z {

class Kind3TileDecoder final : public TileDecoder {
 public:
  Kind3TileDecoder();
  ~Kind3TileDecoder() override;

 private:
  class DctTileState;

  int initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t> blockScaleOut) override;
  bool decodeSlice(FrameSink& sink, const OutputJob& job, const TileEntry& entry, int slice) override;

  std::unique_ptr<const DctTileState> state_;
};

}  // namespace k7z
