// Where the frame of an asynchronous job comes from: an open clip, or the host's memory.
#pragma once

#include <k7z/async.h>

#include <memory>

#include "decode/async/chunked_frame_container.h"
#include "metadata/clip_info.h"
#include "runtime/byte_buffer.h"

namespace k7z {

class LoadedClip;
class MetadataStore;

class FrameSource {
 public:
  // What is known before the frame is read.
  struct Summary {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t readSize = 0;  // Enough for the codec input of one exposure.
    bool gpuDecodable = false;
  };

  struct Exposure {
    ClipInfo info;
    ByteSpan codecInput;
  };

  explicit FrameSource(const Summary& summary) : summary_(summary) {}
  virtual ~FrameSource() = default;

  const Summary& summary() const { return summary_; }

  // Builds the codec input of exposure `index` in `buffer`, for an output level of FrameVisitor. `out` must be fresh.
  virtual ApiStatus read(size_t index, MutableByteSpan buffer, uint32_t level, MetadataStore& store,
                         Exposure& out) const = 0;

  // Sets the descriptor's decode context and lens model from an exposure that was read.
  virtual void describe(const ClipInfo& frame, ImageDescriptorChunk& descriptor) const = 0;

 private:
  const Summary summary_;
};

// A source, or why a submission has none.
struct FoundSource {
  ApiStatus status = STATUS_OK;
  std::unique_ptr<FrameSource> source{};
};

FrameSource::Summary summaryOf(const LoadedClip& clip);

// The frame that the job names. The source keeps the clip's files open.
FoundSource findClipFrame(const AsyncFrameJob& job);

// Answers `unusable` if the frame's header is damaged or it needs a pixel map, which only its clip has.
FoundSource findRawFrame(ByteSpan atom, ApiStatus unusable);

// Summary::readSize for a frame in memory. Far beyond any container it saturates.
uint64_t rawFrameReadSize(uint64_t length);

// The container for a frame of the clip, in a decode mode that may be unknown.
ContainerPlan planClipContainer(const LoadedClip& clip, uint32_t decodeMode, uint64_t rawChunkSize);

// That for a frame in memory. It has one exposure, and the pixel fixes of a clip if the job names one.
ContainerPlan planRawContainer(const AsyncFrameJob& job, uint64_t rawChunkSize);

}  // namespace k7z
