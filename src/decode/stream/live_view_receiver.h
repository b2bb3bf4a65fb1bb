#pragma once

#include <memory>
#include <mutex>

#include "decode/stream/stream_assembler.h"

namespace k7z {

struct PixelFixList;

// Keeps the newest frame of a camera's stream. One thread may feed it while others call decodeLatest.
//
// Three buffers go round: the one being assembled, the newest frame, and the frame being decoded. They change hands by
// a swap under the mutex, so feeding never waits for a decode.
class LiveViewReceiver final : public StreamAssembler {
 public:
  // The request's headers must have been checked.
  ApiStatus decodeLatest(const FrameDecodeRequest& request);

 private:
  bool wantsClipHeader() const override { return false; }
  StreamFeedResult onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) override;

  std::mutex handOverMutex_;
  Atom newestFrame_;   // empty once taken
  Atom pixelMapAtom_;  // likewise

  std::mutex decodeMutex_;
  Atom decodeFrame_;
  std::shared_ptr<const PixelFixList> pixelFixList_;
};

}  // namespace k7z
