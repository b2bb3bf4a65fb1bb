/*
 * Compares the CRC-32 values that a frame carries with the bytes of its picture. The codec kind
 * picks the layout: a DCT stream has one checksum in its own head, while tiled JPEG 2000
 * components have one per chunk, kept in their records. The helpers leave range checks on the data
 * to ByteBuffer, whose exception verifyChecksums turns into Malformed.
 */
#include "container/frame/frame_checksums.h"

#include "container/frame/j2k_markers.h"
#include "runtime/crc32.h"

namespace k7z {
namespace {

// Throws BufferUnderrun if the component lies outside the frame.
ByteBuffer bytesOf(const ComponentRecord& component, ByteSpan data) {
  ByteBuffer in = ByteBuffer::wrap(data);
  in.skip(component.offset);
  return ByteBuffer::wrap(in.readSpan(component.length));
}

// The stream's 16-byte head ends in the checksum of all that follows.
PayloadResult verifyDctStream(ByteBuffer stream) {
  stream.skip(12);
  const uint32_t checksum = stream.readUInt32();
  return crc32(stream.rest()) == checksum ? PayloadResult::Ok : PayloadResult::CrcMismatch;
}

PayloadResult verifyChunks(const CompactHeader& header, ByteSpan data) {
  // The loop below runs up to and including header.levels, so five levels mean six chunks and the
  // value must stay below kMaxChunks.
  if (header.levels >= ComponentRecord::kMaxChunks) return PayloadResult::Malformed;
  PayloadResult result = PayloadResult::NothingToVerify;
  for (const TileRecord& tile : header.tiles())
    for (const ComponentRecord& component : tile.components()) {
      ByteBuffer in = bytesOf(component, data);
      in.skip(markers::kTilePartHeaderSize);
      for (size_t i = 0; i <= header.levels; ++i) {
        // Read even if it has no checksum, because this moves the buffer on to the next chunk.
        const ByteSpan chunk = in.readSpan(component.chunkLengths[i]);
        if (component.chunkChecksums[i] == ComponentRecord::kNoChecksum) continue;
        if (crc32(chunk) != component.chunkChecksums[i]) return PayloadResult::CrcMismatch;
        result = PayloadResult::Ok;
      }
    }
  return result;
}

}  // namespace

PayloadResult verifyChecksums(const CompactHeader& header, std::span<const uint8_t> data) try {
  if (!header.extended) return PayloadResult::NothingToVerify;
  if (header.codecKind == CODEC_DCT16) return verifyDctStream(bytesOf(header.tiles()[0].components()[0], data));
  return header.codecKind == CODEC_J2K_TILED ? verifyChunks(header, data) : PayloadResult::NothingToVerify;
} catch (const BufferUnderrun&) {
  return PayloadResult::Malformed;
}

}  // namespace k7z
