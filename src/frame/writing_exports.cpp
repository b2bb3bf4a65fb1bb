/*
 * Exports C entry points for trimming clips, writing one frame as a clip, and driving two kinds of
 * writer through opaque handles. Each trimming, creating or writing call hands its work to guarded
 * as a lambda, together with the failure value that suits its return type. The create calls give
 * the caller a handle to own, which goes back once to the delete call of the same kind, after the
 * last write.
 */
#include <k7z/writing.h>

#include "decode/write/atom_writer.h"
#include "decode/write/file_writer.h"
#include "decode/write/trim_copy.h"
#include "frame/clip_access.h"

using namespace k7z;

struct FileWriterHandle {
  std::unique_ptr<ClipFileWriter> writer;  // null if the clip could not be started
};

// Is the writer itself rather than a holder of one, so the calls below use the handle directly and
// need only one null check.
struct AtomWriterHandle : AtomWriter {
  using AtomWriter::AtomWriter;
};

namespace {

constexpr uint32_t kUnexpectedTrimFailure = 9;

}  // namespace

// ---- Trimming ----

ApiStatus K7Z_ABU(ClipHandle* handle, const char* folder, uint64_t firstFrame, uint64_t lastFrame, int32_t withAudio,
                  void* user, TrimCallback callback, int32_t frameRateIndex, int32_t colorScienceSet) {
  return guarded(kUnexpectedTrimFailure, [&] {
    // The braces fill the request by position: callback comes before user here, the reverse of the
    // parameter list.
    return startTrimCopy(loadedClip(handle), {textOrEmpty(folder), firstFrame, lastFrame, withAudio != 0,
                                              frameRateIndex, colorScienceSet, callback, user});
  });
}

TrimCode K7Z_ABV(ClipHandle* handle, const char* path, uint64_t frame) {
  return guarded(kUnexpectedTrimFailure,
                 [&] { return writeFrameAsClip(loadedClip(handle), textOrEmpty(path), frame); });
}

// ---- The file writer ----

FileWriterHandle* K7Z_JAB(const char* folder, const void* header, int32_t size, int32_t withAudio) {
  // Has to come before the cast to uint64_t, which would turn a size of -1 into 2^64 - 1.
  if (size < 0) return nullptr;
  return guarded<FileWriterHandle*>(nullptr, [&] {
    const ByteSpan block = hostBytes(header, static_cast<uint64_t>(size));
    // The handle is allocated even if its writer is null, so a non-null handle does not prove that
    // writing can begin. The write calls test both pointers.
    return new FileWriterHandle{createFileWriter(textOrEmpty(folder), block, withAudio != 0)};
  });
}

void K7Z_JAA(FileWriterHandle* handle) { delete handle; }

ClipWriterStatus K7Z_JAC(FileWriterHandle* handle, const void* frame, uint32_t size, const void* second,
                         uint32_t secondSize) {
  // The second buffer is optional: if it is null its size is ignored, but a non-null one must not
  // be empty.
  if (!handle || !handle->writer || !frame || size == 0 || (second && secondSize == 0))
    return CLIP_WRITER_BAD_ARGUMENTS;
  return guarded<ClipWriterStatus>(CLIP_WRITER_INTERNAL_ERROR, [&] {
    const auto secondBuffer = second ? std::optional(hostBytes(second, secondSize)) : std::nullopt;
    return handle->writer->writeVideoFrame(hostBytes(frame, size), secondBuffer);
  });
}

ClipWriterStatus K7Z_JAD(FileWriterHandle* handle, const void* block, uint32_t size, int32_t firstSample,
                         int32_t sampleCount) {
  if (!handle || !handle->writer) return CLIP_WRITER_BAD_ARGUMENTS;
  return guarded<ClipWriterStatus>(CLIP_WRITER_INTERNAL_ERROR, [&] {
    return handle->writer->writeAudioBlock(hostBytes(block, size), firstSample, sampleCount);
  });
}

// ---- The atom writer ----

AtomWriterHandle* K7Z_ICB(const char* folder, int32_t reelNumber, int32_t clipNumber, uint32_t segmentLimitGiB) {
  return guarded<AtomWriterHandle*>(
      nullptr, [&] { return new AtomWriterHandle(textOrEmpty(folder), reelNumber, clipNumber, segmentLimitGiB); });
}

void K7Z_ICA(AtomWriterHandle* writer) { delete writer; }

// The handle is unused, since the answer depends on the buffer and its fill count alone. -1 means
// that one of those two pointers was null.
int32_t K7Z_ICC(AtomWriterHandle*, const void* buffer, int32_t* filled) {
  return buffer && filled ? AtomWriter::bytesNeeded(static_cast<const uint8_t*>(buffer), *filled) : -1;
}

ClipWriterStatus K7Z_ICD(AtomWriterHandle* writer, void* buffer, int32_t* filled, uint8_t* dropped,
                         MetadataStoreHandle* store) {
  if (!writer || !buffer || !filled) return CLIP_WRITER_BAD_ARGUMENTS;
  return guarded<ClipWriterStatus>(CLIP_WRITER_INTERNAL_ERROR, [&] {
    return writer->consumeAtom(static_cast<uint8_t*>(buffer), *filled, dropped, storeOf(store));
  });
}
