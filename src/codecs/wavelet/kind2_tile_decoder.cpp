/*
 * Decodes a wavelet tile in slices that can run side by side. initTile reads the header, settles
 * the window and the resolution, parses the tile for that resolution and fixes the number of
 * stripes; decodeSlice then only reads those members and runs a decoder of its own. attachSink
 * passes on the scale mode that initTile stored, so it has to come after it.
 */
#include "codecs/wavelet/kind2_tile_decoder.h"

#include <algorithm>

#include "codecs/wavelet/wavelet_decoder.h"
#include "image/frame_sink.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr size_t kCodedPlaneOfSlot[] = {0, 3, 1, 2};

// More slices even out the threads' loads, but each costs about as much as ten rows more.
constexpr int kSlicesPerThread = 4;
constexpr int kMinStripeRows = 32;

int countStripes(const FrameWindow& window, int threads) {
  if (threads == 1) return 1;
  // With 8 threads and 4 slots the load asks for 32 / 4 = 8 stripes a plane, but a window of 100
  // rows allows only 4.
  const int most = ceilDiv(window.height, kMinStripeRows);
  return std::min(most, ceilDiv(kSlicesPerThread * threads, window.slotCount));
}

}  // namespace

bool Kind2TileDecoder::attachSink(FrameSink& sink) { return sink.setFixedPointScale(scaleMode_); }

int Kind2TileDecoder::initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t>) {
  const auto header = wavelet::readWaveletTileHeader(entry.data);
  if (!header) return 0;
  entry.width = header->width;
  entry.height = header->height;
  const auto window = findFrameWindow(table(), entry, job, header->levels);
  if (!window) return 0;
  auto tile = wavelet::parseWaveletTile(entry.data, *header, window->reduction);
  if (!tile) return 0;

  scaleMode_ = header->scaleMode;
  window_ = *window;
  tile_ = std::move(*tile);
  stripesPerPlane_ = countStripes(window_, threads_);
  return stripesPerPlane_ * window_.slotCount;
}

bool Kind2TileDecoder::decodeSlice(FrameSink& sink, const OutputJob&, const TileEntry&, int slice) {
  const auto slot = static_cast<size_t>(slice / stripesPerPlane_);
  const int stripe = slice % stripesPerPlane_;
  // With 4 stripes a plane, slice 6 is stripe 2 of slot 1, and in a window of 100 rows it covers
  // rows 50 to 74. One stripe's end is the next one's first row, so no row is lost or done twice.
  const int first = window_.height * stripe / stripesPerPlane_;
  const int end = window_.height * (stripe + 1) / stripesPerPlane_;

  wavelet::WaveletDecoder decoder(tile_, tile_.levels.size() - 1, kCodedPlaneOfSlot[slot],
                                  static_cast<size_t>(window_.top + first));
  DecodedRows rows;
  rows.width = window_.width;
  for (rows.row = first; rows.row < end; ++rows.row) {
    rows.slots[slot] = decoder.nextRow() + window_.left;
    sink.putRows(rows);
  }
  return true;
}

}  // namespace k7z
