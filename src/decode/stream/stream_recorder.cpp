/*
 * Collects the clip header, pixel map and side file until another atom arrives, then creates the
 * clip and writes frames to it. While writer_ is set, the base class skips further clip headers.
 */
#include "decode/stream/stream_recorder.h"

namespace k7z {

bool StreamRecorder::setNumbers(int32_t reelNumber, int32_t clipNumber) {
  // Both numbers are checked before either is stored, so a refusal changes nothing and leaves the
  // current clip open.
  if (!isReelOrClipNumber(reelNumber) || !isReelOrClipNumber(clipNumber)) return false;
  reelNumber_ = reelNumber;
  clipNumber_ = clipNumber;
  return ClipFileWriter::finish(writer_);
}

StreamFeedResult StreamRecorder::onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) {
  if (kind == AtomKind::ClipHeader || kind == AtomKind::ClipHeaderWithPixelMap) {
    headerAtom_.swap(atom);
    return FEED_MORE;
  }
  if (kind == AtomKind::Transfer) {
    sideFile_.swap(atom);
    sideFileName_ = transferName();
    return FEED_MORE;
  }

  describeAtom(atom, outputs.store);
  if (!writer_) {
    if (headerAtom_.empty()) return FEED_BAD_PACKET;
    // Kept before createClip runs, since the header may demand it.
    if (kind == AtomKind::PixelMap) pixelMapAtom_.swap(atom);
    if (const StreamFeedResult status = createClip(); status != CLIP_WRITER_CREATED) return status;
  }
  if (kind != AtomKind::VideoFrame) return FEED_MORE;

  const ClipWriterStatus status = writer_->writeVideoFrame(atom);
  // Any other status goes to the host as it is; only a dropped frame is turned into FEED_FRAME,
  // with the output set.
  if (status != CLIP_WRITER_OK_DROPPED) return status;
  outputs.noteDropped();
  return FEED_FRAME;
}

StreamFeedResult StreamRecorder::createClip() {
  // The header is asked again because its first packet may have ended before the flag.
  const bool needsPixelMap = classifyAtom(headerAtom_).value_or(AtomInfo()).kind == AtomKind::ClipHeaderWithPixelMap;
  // No writer has been made at this point, so a frame that arrives ahead of its pixel map is
  // refused and the next atom tries again.
  if (needsPixelMap && pixelMapAtom_.empty()) return FEED_BAD_PACKET;
  // Another start packet has come since if the names differ, and the file belongs to an earlier stream.
  const bool hasSideFile = sideFileName_ == transferName();
  return ClipFileWriter::create(writer_, {.folder = folder_,
                                          .reelNumber = reelNumber_,
                                          .clipNumber = clipNumber_,
                                          .headerAtom = headerAtom_,
                                          .pixelMapAtom = pixelMapAtom_,
                                          .sideFile = sideFile_,
                                          .sideFileName = hasSideFile ? sideFileName_ : ""});
}

}  // namespace k7z
