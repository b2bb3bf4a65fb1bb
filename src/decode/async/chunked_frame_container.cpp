/*
 * Lays out a container in the host's memory: header, directory and descriptor, then page-aligned
 * chunks for the exposures and pixel fixes. One list of chunks, made from the plan, feeds both the
 * size calculation and the placement, and the two must agree on the padding. Offsets are worked
 * out and checked before a byte is written, so a buffer that is too small stays untouched. The
 * descriptor's contents come later, through a span kept from the layout.
 */
#include "decode/async/chunked_frame_container.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "runtime/numbers.h"

namespace k7z {
namespace {

static_assert(std::endian::native == std::endian::little, "the container's records are stored as they lie in memory");

constexpr uint64_t kChunkAlignment = 4096;

// The size stays 64 bits wide until it is known to fit, and only then is it narrowed for the
// directory entry.
struct Chunk {
  uint32_t tag;
  uint64_t size;
};

// Those that follow the descriptor, in order.
std::vector<Chunk> alignedChunksOf(const ContainerPlan& plan) {
  std::vector<Chunk> chunks;
  // Exposures have consecutive tags, from which `layOut` gets back the index into `rawChunks_`;
  // the count must therefore not exceed kMaxExposures.
  for (uint32_t exposure = 0; exposure < plan.exposureCount; ++exposure)
    chunks.push_back({CHUNK_RAW + exposure, plan.rawChunkSize});
  if (!plan.pixelFixes) return chunks;
  // An empty list of points gets no chunk at all, rather than one of size 0.
  if (const size_t count = plan.pixelFixes->userPoints().size())
    chunks.push_back({CHUNK_USER_PIXELS, count * sizeof(UserPixelPoint)});
  if (const size_t count = plan.pixelFixes->sensorPoints().size())
    chunks.push_back({CHUNK_SENSOR_PIXELS, sizeof(SensorPixelsHead) + count * sizeof(SensorPixelPoint)});
  return chunks;
}

// Nothing if the chunks do not fit. Each must have room for the most padding, so that does not depend on the address.
std::optional<std::vector<FrameContainerEntry>> placeChunks(const std::vector<Chunk>& chunks, uintptr_t address,
                                                            uint32_t capacity) {
  // The directory's length must be known up front, as the descriptor follows it directly, without
  // alignment.
  uint64_t end = sizeof(FrameContainerHeader) + (1 + chunks.size()) * sizeof(FrameContainerEntry);
  std::vector<FrameContainerEntry> entries;
  const auto add = [&](const Chunk& chunk, uint64_t offset) {
    entries.push_back({chunk.tag, static_cast<uint32_t>(chunk.size), static_cast<uint32_t>(offset)});
    end = offset + chunk.size;
  };

  add({CHUNK_IMAGE_DESCRIPTOR, sizeof(ImageDescriptorChunk)}, end);
  for (const Chunk& chunk : chunks) {
    if (!fitsWithin(end + kChunkAlignment, chunk.size, capacity)) return std::nullopt;
    // It is the address in memory that gets aligned, not the offset. With an address 256 past a
    // page and `end` at 1000, the remainder is 1256 and the offset 3840, which lies at 4096. An
    // `end` that is already aligned still gets a full 4096 of padding.
    add(chunk, end + kChunkAlignment - (address + end) % kChunkAlignment);
  }
  return entries;
}

// The host's buffer may have any alignment, so records are copied in as bytes and not assigned
// through a pointer.
template <class Record>
void append(uint8_t*& out, const Record& record) {
  std::memcpy(out, &record, sizeof record);
  out += sizeof record;
}

void writeUserPoints(uint8_t* out, const PixelFixList& list) {
  for (const PixelFixEntry& point : list.userPoints()) append(out, UserPixelPoint{point.x, point.y});
}

void writeSensorPoints(uint8_t* out, const PixelFixList& list) {
  append(out, SensorPixelsHead{static_cast<uint32_t>(list.entries.size()), list.fixParameter});
  for (const PixelFixEntry& point : list.sensorPoints()) append(out, SensorPixelPoint{point.x, point.y, point.value});
}

}  // namespace

// Each chunk is charged a whole alignment, because `placeChunks` asks for that much whatever the
// address. If entries and chunks come to 1000 bytes, rounding leaves 768, and the 232 lost are
// taken from the 768 added.
uint64_t containerSize(const ContainerPlan& plan) {
  const std::vector<Chunk> chunks = alignedChunksOf(plan);
  uint64_t bytes = (1 + chunks.size()) * sizeof(FrameContainerEntry);
  for (const Chunk& chunk : chunks) bytes += chunk.size;
  // The 768 make up for the rounding, and hold the header and the descriptor.
  return bytes / 256 * 256 + chunks.size() * kChunkAlignment + 768;
}

std::optional<ChunkedFrameContainer> ChunkedFrameContainer::layOut(void* buffer, uint64_t size,
                                                                   const ContainerPlan& plan) {
  auto* const start = static_cast<uint8_t*>(buffer);
  // Entries hold 32-bit offsets and sizes, so whatever a larger buffer has beyond that range is
  // left unused.
  const auto capacity = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
  const auto entries = placeChunks(alignedChunksOf(plan), reinterpret_cast<uintptr_t>(start), capacity);
  if (!start || !entries) return std::nullopt;

  // With at least one chunk after the descriptor, the padding demanded for it proves that these
  // bytes exist. The clearing has to come before any chunk is written, as the first aligned one
  // may begin inside this range.
  std::memset(start, 0, kChunkAlignment);
  uint8_t* directory = start;
  const auto count = static_cast<uint32_t>(entries->size());
  append(directory, FrameContainerHeader{sizeof(FrameContainerHeader), FRAME_CONTAINER_TAG, FRAME_CONTAINER_VERSION,
                                         capacity, count, count});

  ChunkedFrameContainer container;
  for (const FrameContainerEntry& entry : *entries) {
    append(directory, entry);
    const MutableByteSpan chunk(start + entry.offset, size_t{entry.size});
    switch (entry.tag) {
      case CHUNK_IMAGE_DESCRIPTOR: container.descriptorChunk_ = chunk; break;
      case CHUNK_USER_PIXELS: writeUserPoints(chunk.data(), *plan.pixelFixes); break;
      case CHUNK_SENSOR_PIXELS: writeSensorPoints(chunk.data(), *plan.pixelFixes); break;
      // Whatever has no case of its own is taken for an exposure, so a new kind of chunk needs a
      // case here or it would index beyond the array.
      default: container.rawChunks_[entry.tag - CHUNK_RAW] = chunk;
    }
  }
  return container;
}

void ChunkedFrameContainer::setDescriptor(const ImageDescriptorChunk& descriptor) const {
  std::memcpy(descriptorChunk_.data(), &descriptor, sizeof descriptor);
}

}  // namespace k7z
