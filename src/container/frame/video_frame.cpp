/*
 * Splits a frame atom's payload into its fixed fields, its parameter block and the data behind
 * them. The prefix decides which of two parsers runs; both advance the same buffer, so what they
 * leave unread becomes the frame's data. A payload that ends too early throws inside them, and
 * fromBuffer answers that with nothing.
 */
#include "container/frame/video_frame.h"

#include <algorithm>
#include <limits>

#include "container/format/common_prefix.h"
#include "container/format/k7z_format.h"
#include "container/frame/compact_header.h"

namespace k7z {
namespace {

// A block that is longer than the frame counts as none.
ByteSpan readParamBlock(ByteBuffer& in, size_t length) {
  return length <= in.remaining() ? in.readSpan(length) : ByteSpan();
}

bool parseLegacyFrame(ByteBuffer& in, VideoFrame& frame) {
  in.skip(4);
  frame.frameNumber = in.readUInt32();
  frame.versionMajor = in.readUInt8();
  frame.versionMinor = in.readUInt8();
  frame.kind = kHeaderKindZ1;
  in.skip(2);

  switch (frame.versionMajor) {
    case 0:  // The first frames had no version field.
      frame.versionMajor = 2;
      frame.versionMinor = 5;
      return true;
    // No size is read here, so width and height stay 0, which passes the size check in fromBuffer.
    case 3: return true;
    case 4:
      in.skip(4);
      frame.width = in.readUInt32();
      frame.height = in.readUInt32();
      // The length is read before readParamBlock runs, so it is compared with the bytes that
      // follow the length field.
      frame.paramBlock = readParamBlock(in, in.readUInt32());
      return true;
    default: return false;
  }
}

bool parseFrame(ByteBuffer& in, VideoFrame& frame) {
  const CommonPrefix prefix = CommonPrefix::read(in);
  if (isUnsupportedCodecVersion(prefix.codecVersion)) return false;
  frame.versionMajor = prefix.versionMajor;
  frame.versionMinor = prefix.versionMinor;
  frame.kind = prefix.cameraModel;
  frame.clipId = prefix.clipId;

  frame.timestamp = in.readUInt64();
  frame.frameNumber = in.readUInt64();
  in.skip(4);
  frame.width = in.readUInt32();
  frame.height = in.readUInt32();
  frame.flags = in.readUInt8();
  in.skip(1);
  const size_t blockLength = in.readUInt16();
  frame.paramBlock = readParamBlock(in, blockLength);
  // The block is padded to a multiple of kBlockAlignment, and headSize must round in the same way.
  in.skip(roundUp(blockLength, kBlockAlignment) - blockLength);
  return true;
}

}  // namespace

// A range that is only partly in memory is fetched whole, not pieced together. An empty range
// within the frame succeeds without calling `fetch`, but `fetch` must be set if the range lies
// beyond `loaded`.
bool FrameData::copyTo(size_t offset, std::span<uint8_t> out) const {
  if (fitsWithin(offset, out.size(), loaded.size())) {
    std::ranges::copy(loaded.subspan(offset, out.size()), out.begin());
    return true;
  }
  return fetch && fitsWithin(offset, out.size(), size) && (out.empty() || fetch(offset, out));
}

std::optional<VideoFrame> VideoFrame::fromBuffer(std::span<const uint8_t> payload) try {
  VideoFrame frame;
  ByteBuffer in = ByteBuffer::wrap(payload);
  if (!(hasCommonPrefix(payload) ? parseFrame(in, frame) : parseLegacyFrame(in, frame))) return std::nullopt;
  if (!isSupportedFrameSize(frame.width, frame.height)) return std::nullopt;
  frame.data.loaded = in.rest();
  frame.data.size = in.remaining();
  return frame;
} catch (const BufferUnderrun&) {
  return std::nullopt;
}

size_t VideoFrame::headSize(std::span<const uint8_t> start) {
  // The largest value tells the caller to load everything. The size test also protects the read of
  // the block length below.
  if (start.size() < kBlockOffset || !hasCommonPrefix(start)) return std::numeric_limits<size_t>::max();
  // Rounding is done in size_t because a length near 65535 could wrap in 16 bits.
  return kBlockOffset + roundUp<size_t>(readBigEndian16(&start[kBlockLengthOffset]), kBlockAlignment) +
         CompactHeader::kMaxSize;
}

}  // namespace k7z
