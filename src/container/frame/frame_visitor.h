// Turns a frame, from a file or from a host's memory, into metadata and codec input:
//
//   auto frame = VideoFrame::fromBuffer(atom.subspan(kAtomHeadSize));
//   frame->codestreamBuffer = buffer;  // of frame->codecInputCapacity() bytes
//   ClipInfo info;
//   if (FrameVisitor(&info, &store).visitVideoFrame(*frame)) decode(frame->codestream(), info);
#pragma once

#include <cstdint>
#include <optional>

#include "container/frame/video_frame.h"

namespace k7z {

struct ClipInfo;
class MetadataStore;

enum class PayloadMode {
  Metadata = 0,    // decodes the parameter block
  Verify = 1,      // checks the picture against its stored checksums
  CodecInput = 2,  // decodes the parameter block and builds the codec input
};

enum class PayloadResult {
  Ok = 0,
  NothingToVerify = 1,
  CrcMismatch = 2,
  Malformed = 3,  // also: the codec input does not fit, or the frame's items are refused
};

// From this output level on the codec input is laid out for a GPU back-end: an extended tile table, and a seek index
// in front of DCT streams. Levels 10 and 11 mean full resolution, and each further level half as much.
inline constexpr uint32_t kGpuOutputLevel = 10;

class FrameVisitor {
 public:
  // Any of the three may be null; without `clipInfo` no items are decoded. A ClipInfo takes the items of one frame
  // only, so each frame needs a fresh one. `externalSettings` receives the pairs that a host put into the camera.
  FrameVisitor(ClipInfo* clipInfo, MetadataStore* clipStore, MetadataStore* externalSettings = nullptr,
               uint32_t outputLevel = 0)
      : clipInfo_(clipInfo), clipStore_(clipStore), externalSettings_(externalSettings), outputLevel_(outputLevel) {}

  // No content of a frame makes this throw.
  PayloadResult decodeFramePayload(VideoFrame& frame, PayloadMode mode) const;

  bool visitVideoFrame(VideoFrame& frame) const {
    return decodeFramePayload(frame, PayloadMode::CodecInput) == PayloadResult::Ok;
  }

 private:
  void adoptFrameIdentity(const VideoFrame& frame) const;
  void adoptFrameSize(const VideoFrame& frame) const;
  bool visitFrameParams(const VideoFrame& frame, std::optional<uint16_t> blackLevel) const;
  bool decodeBoxFrame(VideoFrame& frame, PayloadMode mode) const;
  bool decodeVersion4Frame(VideoFrame& frame, PayloadMode mode) const;
  PayloadResult decodeCompactFrame(VideoFrame& frame, PayloadMode mode) const;

  ClipInfo* clipInfo_;
  MetadataStore* clipStore_;
  MetadataStore* externalSettings_;
  uint32_t outputLevel_;
};

}  // namespace k7z
