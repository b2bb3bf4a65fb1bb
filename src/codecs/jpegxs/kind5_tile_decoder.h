// The back-end for CODEC_JPEG_XS: the part's one tile is a JPEG XS code-stream of the sensor's mosaic, margins
// included. The slices are the decoder's threads. Each takes rows from the tile's RowShares, decodes them with a
// MosaicReader of its own and hands them straight to the sink, so no frame is ever held.
#pragma once

#include <atomic>
#include <optional>

#include "codecs/jpegxs/codestream.h"
#include "codecs/jpegxs/row_shares.h"
#include "codecs/tile_decoder.h"

namespace k7z {

class Kind5TileDecoder final : public TileDecoder {
 public:
  static constexpr int kMaxSlices = 32;

  explicit Kind5TileDecoder(int threads);

 private:
  // Which cells of the decoded mosaic make up the planes.
  struct Sampling {
    jpegxs::Resolution resolution = jpegxs::Resolution::kFull;
    int top = 0;
    int left = 0;
    int step = 1;
  };

  int initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t> blockScaleOut) override;
  bool decodeSlice(FrameSink& sink, const OutputJob& job, const TileEntry& entry, int slice) override;

  std::optional<Sampling> chooseSampling(const TileEntry& entry, const OutputJob& job) const;
  void deliverShare(FrameSink& sink, const OutputJob& job, int slice);

  const int sliceCount_;
  std::optional<jpegxs::Codestream> stream_;
  Sampling sampling_;
  std::optional<jpegxs::RowShares> shares_;
  std::atomic<bool> failed_ = false;
};

}  // namespace k7z
