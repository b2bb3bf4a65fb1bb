#include "decode/stream/stream_assembler.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "runtime/function_ref.h"

namespace k7z {
namespace {

constexpr size_t kMinDataPayloadSize = 1024;

struct Transfer {
  size_t size;
  std::string name;
};

// The file that a well-formed start packet announces, if any.
std::optional<Transfer> announcedTransfer(ByteSpan payload) {
  const auto sizeAt = [&](size_t offset) { return readLittleEndian<uint64_t>(&payload[offset]); };
  const auto isSize = [](uint64_t size) { return size != 0 && size <= UINT32_MAX; };
  if (readBigEndian32(&payload[1]) != fourCC("ZFTP") || !isSize(sizeAt(5)) || sizeAt(13) != sizeAt(5) ||
      payload[21] != 0 || !isSize(sizeAt(22)))
    return std::nullopt;
  const ByteSpan name = payload.subspan(30);
  return Transfer{sizeAt(5), {name.begin(), std::ranges::find(name, 0)}};
}

// Visits what the payload holds of each atom. Stops with false at a bad head.
bool forEachPiece(ByteSpan payload, FunctionRef<void(const AtomInfo& info, ByteSpan piece)> visit) {
  while (!payload.empty()) {
    const std::optional<AtomInfo> info = classifyAtom(payload);
    if (!info) return false;
    const size_t size = std::min(info->occupiedSize, payload.size());
    visit(*info, payload.first(size));
    payload = payload.subspan(info->skipRest ? payload.size() : size);
  }
  return true;
}

}  // namespace

StreamFeedResult StreamAssembler::feed(ByteSpan bytes, const FeedOutputs& outputs) {
  const std::optional<StreamPacket> packet = StreamPacket::parse(bytes);
  if (packet && packet->kind == StreamPacket::kStartKind) return onStartPacket(*packet);
  const bool isSound = packet && packet->kind == StreamPacket::kDataKind &&
                       packet->payload.size() >= kMinDataPayloadSize &&
                       forEachPiece(packet->payload, [](const AtomInfo&, ByteSpan) {});
  return isSound ? onDataPacket(*packet, outputs) : FEED_BAD_PACKET;
}

// The sender starts afresh, and will not complete an atom that it has left half sent.
StreamFeedResult StreamAssembler::onStartPacket(const StreamPacket& packet) {
  if (!packet.isWellFormedStart()) return FEED_BAD_START;
  const std::optional<Transfer> transfer = announcedTransfer(packet.payload);
  transferName_ = transfer ? transfer->name : "";
  beginAtom(transfer ? AtomKind::Transfer : AtomKind::None, transfer ? transfer->size : 0);
  expectedSequence_ = 0;
  return FEED_MORE;
}

StreamFeedResult StreamAssembler::onDataPacket(const StreamPacket& packet, const FeedOutputs& outputs) {
  const uint32_t expected = expectedSequence_;
  const bool inSequence = expected == 0 || packet.sequence == expected;
  // While an atom lacks a packet, no other may take that one's place in the count.
  if (inSequence || !isPartlyReceived()) expectedSequence_ = packet.sequence + 1;

  StreamFeedResult result = FEED_SKIPPED;
  std::optional<StreamFeedResult> failure;  // which no later atom of the packet may hide
  forEachPiece(packet.payload, [&](const AtomInfo& info, ByteSpan piece) {
    result = takePiece(info, piece, inSequence);
    if (result == FEED_GAP) expectedSequence_ = expected;
    if (result != FEED_MORE || !isPartlyReceived()) return;
    if (pending_.size() < pendingSize_) {
      expectedSequence_ = packet.sequence + 1;
      return;
    }
    expectedSequence_ = 0;
    result = onAtomComplete(std::exchange(pendingKind_, AtomKind::None), pending_, outputs);
    if (!failure && result != FEED_FRAME && result != FEED_MORE) failure = result;
  });
  return failure.value_or(result);
}

StreamFeedResult StreamAssembler::takePiece(const AtomInfo& info, ByteSpan piece, bool inSequence) {
  switch (info.kind) {
    case AtomKind::ClipHeader:
    case AtomKind::ClipHeaderWithPixelMap:
      if (!wantsClipHeader()) return FEED_SKIPPED;
      [[fallthrough]];
    case AtomKind::PixelMap:
    case AtomKind::VideoFrame:
    case AtomKind::Audio:
    case AtomKind::TrackItem:
      if (isPartlyReceived()) return FEED_OVERLAP;
      // Begun even behind a gap, so that its other packets are refused too and the count waits for the lost one.
      beginAtom(info.kind, info.occupiedSize);
      return inSequence ? append(piece) : FEED_GAP;
    case AtomKind::Zsih:
    case AtomKind::Zsif:
    case AtomKind::Zsef: return isPartlyReceived() ? FEED_OVERLAP : FEED_MORE;
    case AtomKind::Trailer: return FEED_END;
    default:
      if (!isAssembling()) return FEED_SKIPPED;
      if (!inSequence) return FEED_GAP;
      // Only a transferred file has no head. Any other atom that is still empty waits for its head to come again.
      return isPartlyReceived() || pendingKind_ == AtomKind::Transfer ? append(piece) : FEED_SKIPPED;
  }
}

void StreamAssembler::beginAtom(AtomKind kind, size_t size) {
  pendingKind_ = kind;
  pendingSize_ = size;
  pending_.clear();
}

StreamFeedResult StreamAssembler::append(ByteSpan piece) try {
  piece = piece.first(std::min(piece.size(), pendingSize_ - pending_.size()));
  pending_.insert(pending_.end(), piece.begin(), piece.end());
  return FEED_MORE;
} catch (const std::bad_alloc&) {
  pendingKind_ = AtomKind::None;
  pending_ = Atom();
  return FEED_BAD_PACKET;
}

}  // namespace k7z
