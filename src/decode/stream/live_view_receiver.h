#pragma once

#include <atomic>
#include <memory>

#include "decode/stream/stream_assembler.h"
#include "runtime/process_mutex.h"

namespace k7z {

struct PixelFixList;

// Keeps the newest frame of a camera's stream. One thread may feed it while others call decodeLatest.
//
// Three buffers go round: the one being assembled, the newest frame, and the frame being decoded. They change hands by
// a swap under the mutex that feeding holds, so feeding never waits for a decode.
//
// A fork takes that mutex, so a child finds the stream whole. It does not wait for a decode: one that the parent's
// thread had under way is that thread's, and the child's first decode starts afresh from the newest frame.
class LiveViewReceiver final : public StreamAssembler {
 public:
  StreamFeedResult feed(ByteSpan bytes, const FeedOutputs& outputs);
  // The request's headers must have been checked.
  ApiStatus decodeLatest(const FrameDecodeRequest& request);

 private:
  bool wantsClipHeader() const override { return false; }
  StreamFeedResult onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) override;
  // False while another thread of this process decodes.
  bool startDecoding();

  ObjectMutex feedMutex_;  // Guards the assembly, and all below but decoding_.
  Atom newestFrame_;       // empty once taken
  Atom pixelMapAtom_;      // likewise
  // Changed under the lock by the thread that decodes, and read by it alone.
  Atom decodeFrame_;
  std::shared_ptr<const PixelFixList> pixelFixList_;

  // 0, or one more than the fork count of the process whose thread decodes.
  std::atomic<unsigned> decoding_ = 0;
};

}  // namespace k7z
