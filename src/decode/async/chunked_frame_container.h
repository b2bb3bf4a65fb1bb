// Writes the container of <k7z/frame_container.h>.
#pragma once

#include <k7z/frame_container.h>

#include <array>
#include <memory>
#include <optional>

#include "decode/clip/pixel_fix_list.h"
#include "runtime/byte_buffer.h"

namespace k7z {

inline constexpr size_t kMaxExposures = 2;

// The chunks that a container is to have beside its descriptor.
struct ContainerPlan {
  size_t exposureCount = 1;
  uint64_t rawChunkSize = 0;  // Of each exposure.
  std::shared_ptr<const PixelFixList> pixelFixes{};
};

// A buffer of this size holds the container wherever it lies.
uint64_t containerSize(const ContainerPlan& plan);

// A container in the host's buffer.
class ChunkedFrameContainer {
 public:
  // Writes the header, the directory and the pixel fixes. Nothing if the buffer is null or has no room.
  static std::optional<ChunkedFrameContainer> layOut(void* buffer, uint64_t size, const ContainerPlan& plan);

  void setDescriptor(const ImageDescriptorChunk& descriptor) const;
  // Page-aligned.
  MutableByteSpan rawChunk(size_t exposure) const { return rawChunks_[exposure]; }

 private:
  MutableByteSpan descriptorChunk_;
  std::array<MutableByteSpan, kMaxExposures> rawChunks_;
};

}  // namespace k7z
