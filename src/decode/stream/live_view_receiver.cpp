#include "decode/stream/live_view_receiver.h"

#include "decode/raw/raw_frame.h"
#include "decode/raw/raw_probes.h"

namespace k7z {

StreamFeedResult LiveViewReceiver::onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) {
  if (kind != AtomKind::Transfer && isMarkedDropped(atom)) {
    outputs.noteDropped();
    return FEED_FRAME;
  }
  const std::lock_guard lock(handOverMutex_);
  if (kind == AtomKind::VideoFrame) newestFrame_.swap(atom);
  if (kind == AtomKind::PixelMap) pixelMapAtom_.swap(atom);
  return kind == AtomKind::VideoFrame ? FEED_FRAME : FEED_MORE;
}

ApiStatus LiveViewReceiver::decodeLatest(const FrameDecodeRequest& request) {
  const std::unique_lock decoding(decodeMutex_, std::try_to_lock);
  if (!decoding) return STATUS_OUT_OF_RANGE;

  Atom pixelMapAtom;
  {
    const std::lock_guard lock(handOverMutex_);
    if (newestFrame_.empty()) return STATUS_OUT_OF_RANGE;
    decodeFrame_.swap(newestFrame_);
    newestFrame_.clear();
    pixelMapAtom.swap(pixelMapAtom_);
  }
  if (!pixelMapAtom.empty())
    if (const std::optional<ImageSize> size = probeRawFrameSize(decodeFrame_))
      pixelFixList_ = buildPixelFixListFromAtom(pixelMapAtom, static_cast<uint32_t>(size->width),
                                                static_cast<uint32_t>(size->height));
  return decodeRawFrameBuffer(decodeFrame_, request, pixelFixList_.get());
}

}  // namespace k7z
