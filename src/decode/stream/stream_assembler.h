#pragma once

#include <k7z/stream.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/stream/stream_atom.h"
#include "decode/stream/stream_packet.h"

namespace k7z {

// What a host wants to learn from the atoms of one packet. Either may be null.
struct FeedOutputs {
  void noteDropped() const {
    if (dropped) *dropped = 1;
  }

  uint8_t* dropped = nullptr;
  MetadataStore* store = nullptr;
};

// Puts the atoms of a camera's stream back together from its packets. An atom reaches the subclass only if every one
// of its packets came in order.
class StreamAssembler {
 public:
  virtual ~StreamAssembler() = default;

  StreamFeedResult feed(ByteSpan bytes, const FeedOutputs& outputs);

 protected:
  using Atom = std::vector<uint8_t>;

  // Of the file that the last start packet announced, as the sender spelt it.
  const std::string& transferName() const { return transferName_; }

 private:
  virtual bool wantsClipHeader() const = 0;
  // `atom` has its padding and is not empty. It may be taken, or swapped for a buffer that the next atom can reuse.
  virtual StreamFeedResult onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) = 0;

  StreamFeedResult onStartPacket(const StreamPacket& packet);
  StreamFeedResult onDataPacket(const StreamPacket& packet, const FeedOutputs& outputs);
  StreamFeedResult takePiece(const AtomInfo& info, ByteSpan piece, bool inSequence);
  StreamFeedResult append(ByteSpan piece);
  void beginAtom(AtomKind kind, size_t size);

  bool isAssembling() const { return pendingKind_ != AtomKind::None; }
  bool isPartlyReceived() const { return isAssembling() && !pending_.empty(); }

  uint32_t expectedSequence_ = 0;  // 0 for any
  std::string transferName_;
  AtomKind pendingKind_ = AtomKind::None;
  size_t pendingSize_ = 0;
  Atom pending_;  // grows with the bytes that arrive, never with the size that a head claims
};

}  // namespace k7z
