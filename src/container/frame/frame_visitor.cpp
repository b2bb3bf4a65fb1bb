/*
 * Decodes a frame's payload along one of three paths, chosen by version: a list of boxes before
 * version 4, a scrambled header in version 4, and a compact header from version 5 on. Each path
 * first feeds the parameter block to the tag decoder and then, if the mode asks for it, writes the
 * codec input into the caller's buffer and records its length in the frame. A read or write that
 * runs out of space ends up as Malformed in decodeFramePayload.
 */
#include "container/frame/frame_visitor.h"

#include <algorithm>

#include "container/format/field_writer.h"
#include "container/format/k7z_format.h"
#include "container/frame/codec_input.h"
#include "container/frame/frame_checksums.h"
#include "container/frame/j2k_markers.h"
#include "container/frame/version4_frame.h"
#include "metadata/clip_info.h"
#include "metadata/header/header_tags.h"
#include "metadata/metadata_store.h"

namespace k7z {
namespace {

// The boxes of a frame before version 4.
constexpr AtomTemplate kUuidBox{fourCC("uuid"), 29};
constexpr AtomTemplate kCodestreamBox{fourCC("jp2c"), 165};
constexpr uint8_t kFrameParameterUuid[] = {0x35, 0x75, 0xDD, 0xA0, 0x4A, 0x69, 0x11, 0xDB,
                                           0xBD, 0x87, 0x00, 0x02, 0xA5, 0xD5, 0xC5, 0x1B};

PayloadResult okIf(bool success) { return success ? PayloadResult::Ok : PayloadResult::Malformed; }

// A missing length is stored as 0, so codestream() is then empty.
bool adoptLength(VideoFrame& frame, std::optional<size_t> length) {
  frame.codestreamLength = length.value_or(0);
  return length.has_value();
}

// These frames state their size nowhere but in the code-stream, whose components are the half-size planes.
bool adoptCodestream(VideoFrame& frame, ByteSpan codestream, PayloadMode mode) {
  ByteBuffer in = ByteBuffer::wrap(codestream);
  if (in.readUInt16() != markers::kSoc || in.readUInt16() != markers::kSiz) return false;
  // Skips the segment's length and capabilities, which stand between the SIZ marker and the image
  // size.
  in.skip(4);
  // Doubled in 64 bits, so that a stated 0x80000000 is checked as 0x100000000 and does not wrap to
  // 0.
  const uint64_t width = uint64_t{2} * in.readUInt32();
  const uint64_t height = uint64_t{2} * in.readUInt32();
  if (!isSupportedFrameSize(width, height)) return false;
  frame.width = static_cast<uint32_t>(width);
  frame.height = static_cast<uint32_t>(height);
  if (mode == PayloadMode::CodecInput)
    frame.codestreamLength = FieldWriter(frame.codestreamBuffer).bytes(codestream).position();
  return true;
}

}  // namespace

PayloadResult FrameVisitor::decodeFramePayload(VideoFrame& frame, PayloadMode mode) const try {
  if (mode == PayloadMode::Verify && frame.version() < kVersion5) return PayloadResult::NothingToVerify;
  // Cleared first, so that a failure or a metadata-only run leaves no length from an earlier
  // decode.
  frame.codestreamLength = 0;
  // Has to come before the parameter block is decoded, since visitFrameParams passes on the
  // headerVersion that may be filled in here.
  adoptFrameIdentity(frame);
  if (frame.version() >= kVersion5) return decodeCompactFrame(frame, mode);

  if (clipInfo_) clipInfo_->recording.codecKind = CODEC_J2K_TILED;
  return okIf(frame.version() >= kVersion4 ? decodeVersion4Frame(frame, mode) : decodeBoxFrame(frame, mode));
} catch (const BufferUnderrun&) {
  return PayloadResult::Malformed;
}

// A frame that comes without its clip has to stand in for the clip's header.
void FrameVisitor::adoptFrameIdentity(const VideoFrame& frame) const {
  // Zero counts as unset, so values that the clip already has are kept. The clip id is the
  // exception: a frame from version 5 on replaces it.
  if (!clipInfo_) return;
  if (clipInfo_->headerVersion == 0) clipInfo_->headerVersion = frame.version();
  if (clipInfo_->cameraModelId == 0) clipInfo_->cameraModelId = frame.kind;
  // Older frames do not know their size yet; decodeBoxFrame adopts it once it has read the
  // code-stream.
  if (frame.version() >= kVersion4) adoptFrameSize(frame);
  if (frame.version() >= kVersion5) clipInfo_->recording.clipUuid = frame.clipId;
}

void FrameVisitor::adoptFrameSize(const VideoFrame& frame) const {
  if (!clipInfo_) return;
  if (clipInfo_->recording.width == 0) clipInfo_->recording.width = frame.width;
  if (clipInfo_->recording.height == 0) clipInfo_->recording.height = frame.height;
}

bool FrameVisitor::visitFrameParams(const VideoFrame& frame, std::optional<uint16_t> blackLevel) const {
  // Having nothing to decode counts as success, so the picture is still built.
  if (!clipInfo_ || frame.paramBlock.empty()) return true;
  if (blackLevel) clipInfo_->look.blackLevel = *blackLevel;
  // The tag decoder needs a store to write to, so this one takes the items when the caller gave
  // none.
  MetadataStore unwanted;
  MetadataStore& store = clipStore_ ? *clipStore_ : unwanted;
  if (frame.timestamp != 0) store.setUInt64("frame_timestamp", frame.timestamp);
  return decodeHeaderTags(*clipInfo_, store, externalSettings_, frame.paramBlock, clipInfo_->headerVersion);
}

// The walk ends at the code-stream box, so a parameter box counts only if it comes before it.
// Metadata mode already stops at the parameter box and leaves the frame's size at 0; if there is
// no such box, it goes on and takes the size from the code-stream.
bool FrameVisitor::decodeBoxFrame(VideoFrame& frame, PayloadMode mode) const {
  for (Jp2BoxCursor boxes{AtomSource(frame.data.loaded)}; boxes.next();) {
    const ByteSpan payload = frame.data.loaded.subspan(boxes.payloadPosition(), boxes.payloadSize());
    if (boxes.isAtomAtLeast(kUuidBox) &&
        std::ranges::equal(payload.first(sizeof kFrameParameterUuid), kFrameParameterUuid)) {
      frame.paramBlock = payload.subspan(sizeof kFrameParameterUuid);
      if (!visitFrameParams(frame, std::nullopt)) return false;
      if (mode == PayloadMode::Metadata) return true;
    } else if (boxes.isAtomAtLeast(kCodestreamBox)) {
      if (!adoptCodestream(frame, payload, mode)) return false;
      adoptFrameSize(frame);
      return true;
    }
  }
  return false;
}

bool FrameVisitor::decodeVersion4Frame(VideoFrame& frame, PayloadMode mode) const {
  const std::optional<Version4Header> header = Version4Header::parse(frame);
  if (!header || !visitFrameParams(frame, header->blackLevel())) return false;
  return mode == PayloadMode::Metadata || adoptLength(frame, header->buildCodestream(frame, outputLevel_));
}

PayloadResult FrameVisitor::decodeCompactFrame(VideoFrame& frame, PayloadMode mode) const {
  const std::optional<CompactHeader> header = CompactHeader::parse(frame);
  if (!header) return PayloadResult::Malformed;
  // Filled in before the mode is looked at, so a Verify run reports the codec too.
  if (clipInfo_) {
    clipInfo_->recording.codecKind = header->codecKind;
    if (header->codecVariant) clipInfo_->codecVariant = *header->codecVariant;
    if (header->flipFlags) clipInfo_->sensor.flipFlags = *header->flipFlags;
  }

  // Only bytes in memory are checked, so the caller must have loaded the whole frame. Returning
  // here also keeps Verify from decoding any tags.
  if (mode == PayloadMode::Verify) return verifyChecksums(*header, frame.data.loaded);
  if (!visitFrameParams(frame, header->blackLevel)) return PayloadResult::Malformed;
  return okIf(mode == PayloadMode::Metadata || adoptLength(frame, buildCodecInput(frame, *header, outputLevel_)));
}

}  // namespace k7z
