// The back-end for CODEC_WAVELET. It delivers fixed-point rows, so the sink must be a FixedPointSinkAdapter.
//
// A slice is a horizontal stripe of one plane and stands alone: it decodes for itself the few rows of each level that
// it shares with the stripes above and below.
#pragma once

#include "codecs/frame_window.h"
#include "codecs/tile_decoder.h"
#include "codecs/wavelet/wavelet_tile.h"

namespace k7z {

class Kind2TileDecoder final : public TileDecoder {
 public:
  explicit Kind2TileDecoder(int threads) : threads_(threads) {}

  bool attachSink(FrameSink& sink) override;

 private:
  int initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t> blockScaleOut) override;
  bool decodeSlice(FrameSink& sink, const OutputJob& job, const TileEntry& entry, int slice) override;

  int threads_;
  int scaleMode_ = 0;
  int stripesPerPlane_ = 1;
  FrameWindow window_;
  wavelet::WaveletTile tile_;
};

}  // namespace k7z
