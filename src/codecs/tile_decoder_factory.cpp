/*
 * Turns the bytes of a frame part into an opened decoder: the tile table is parsed first, its
 * codec kind picks the back-end, and open() takes the table over.
 */
#include <algorithm>

#include "codecs/dct/kind3_tile_decoder.h"
#include "codecs/jpeg2000/j2k_tile_decoder.h"
#include "codecs/jpegxs/kind5_tile_decoder.h"
#include "codecs/tile_decoder.h"
#include "codecs/wavelet/kind2_tile_decoder.h"

namespace k7z {
namespace {

std::unique_ptr<TileDecoder> createBackEnd(CodecKind kind, int threads) {
  switch (kind) {
    case CODEC_J2K_CODESTREAM:
    case CODEC_J2K_TILED: return createJ2kTileDecoder(threads);
    case CODEC_JPEG_XS: return std::make_unique<Kind5TileDecoder>(threads);
    case CODEC_WAVELET: return std::make_unique<Kind2TileDecoder>(threads);
    case CODEC_DCT16: return std::make_unique<Kind3TileDecoder>();
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<TileDecoder> createTileDecoder(std::span<const uint8_t> part, OutputJob& job, int threads,
                                               std::span<uint16_t> blockScaleOut) {
  // Null stands for each kind of failure: an unreadable table, a codec kind without a back-end, a
  // refused open() or an exception of whatever type.
  try {
    std::optional<TileTable> table = parseTileTable(part);
    if (!table) return nullptr;
    // A thread count of 0 would leave the wavelet back-end with no stripes, so 1 is the least.
    std::unique_ptr<TileDecoder> decoder = createBackEnd(table->codecKind, std::max(threads, 1));
    if (!decoder || !decoder->open(std::move(*table), job, blockScaleOut)) return nullptr;
    return decoder;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace k7z
