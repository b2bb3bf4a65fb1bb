/*
 * Lets one thread feed a live stream while another decodes its newest frame. The base class calls
 * onAtomComplete from within feed, so the atoms change hands with the lock already held.
 * decodeLatest claims the decoding mark, takes the waiting atoms under the lock, and does the slow
 * work outside it.
 */
#include "decode/stream/live_view_receiver.h"

#include <mutex>

#include "decode/raw/raw_frame.h"
#include "decode/raw/raw_probes.h"

namespace k7z {

StreamFeedResult LiveViewReceiver::feed(ByteSpan bytes, const FeedOutputs& outputs) {
  const std::lock_guard lock(feedMutex_);
  return StreamAssembler::feed(bytes, outputs);
}

StreamFeedResult LiveViewReceiver::onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) {
  // A transferred file has no head, so its first byte is not a size word and must not be tested
  // for the flag.
  if (kind != AtomKind::Transfer && isMarkedDropped(atom)) {
    outputs.noteDropped();
    return FEED_FRAME;
  }
  if (kind == AtomKind::VideoFrame) newestFrame_.swap(atom);
  if (kind == AtomKind::PixelMap) pixelMapAtom_.swap(atom);
  return kind == AtomKind::VideoFrame ? FEED_FRAME : FEED_MORE;
}

bool LiveViewReceiver::startDecoding() {
  // Adding 1 keeps 0 free for "idle". After one fork the child uses 2, so it can replace a 1 left
  // by its parent.
  const unsigned ours = forkCount() + 1;
  unsigned found = 0;
  // A mark of an earlier process is that of a thread that this one does not have.
  while (!decoding_.compare_exchange_weak(found, ours, std::memory_order_acquire))
    if (found == ours) return false;
  return true;
}

ApiStatus LiveViewReceiver::decodeLatest(const FrameDecodeRequest& request) {
  if (!startDecoding()) return STATUS_OUT_OF_RANGE;
  // Clears the mark on each way out, exceptions included.
  struct Done {
    ~Done() { decoding.store(0, std::memory_order_release); }
    std::atomic<unsigned>& decoding;
  } done{decoding_};

  Atom pixelMapAtom;
  {
    const std::lock_guard lock(feedMutex_);
    if (newestFrame_.empty()) return STATUS_OUT_OF_RANGE;
    decodeFrame_.swap(newestFrame_);
    // The swap left the previously decoded frame here; clearing it marks the newest frame as
    // taken.
    newestFrame_.clear();
    pixelMapAtom.swap(pixelMapAtom_);
  }
  if (!pixelMapAtom.empty())
    if (const std::optional<ImageSize> size = probeRawFrameSize(decodeFrame_)) {
      std::shared_ptr<const PixelFixList> list = buildPixelFixListFromAtom(
          pixelMapAtom, static_cast<uint32_t>(size->width), static_cast<uint32_t>(size->height));
      // Under the lock, so that a fork's child finds it whole; the old list is let go after.
      const std::lock_guard lock(feedMutex_);
      pixelFixList_.swap(list);
    }
  return decodeRawFrameBuffer(decodeFrame_, request, pixelFixList_.get());
}

}  // namespace k7z
