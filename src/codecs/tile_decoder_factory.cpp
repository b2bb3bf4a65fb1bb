#include <algorithm>

#include "codecs/jpegxs/kind5_tile_decoder.h"
#include "codecs/tile_decoder.h"

namespace k7z {
namespace {

std::unique_ptr<TileDecoder> createBackEnd(CodecKind kind, int threads) {
  switch (kind) {
    case CODEC_JPEG_XS: return std::make_unique<Kind5TileDecoder>(threads);
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<TileDecoder> createTileDecoder(std::span<const uint8_t> part, OutputJob& job, int threads,
                                               std::span<uint16_t> blockScaleOut) {
  try {
    std::optional<TileTable> table = parseTileTable(part);
    if (!table) return nullptr;
    std::unique_ptr<TileDecoder> decoder = createBackEnd(table->codecKind, std::max(threads, 1));
    if (!decoder || !decoder->open(std::move(*table), job, blockScaleOut)) return nullptr;
    return decoder;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace k7z
