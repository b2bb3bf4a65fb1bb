/*
 * Gives hosts two asynchronous frame decoders, one on the CPU and one that prepares frames for the
 * GPU, each behind its own handle. A host creates a handle, opens the decoder, submits jobs, and
 * closes and deletes it at the end. Both families share the templates below, which check a job
 * before it reaches a decoder and turn exceptions into plain answers.
 */
#include <k7z/async.h>

#include "decode/async/gpu_prep_decoder.h"
#include "decode/async/pooled_frame_decoder.h"
#include "frame/clip_access.h"
#include "runtime/platform.h"

using namespace k7z;

struct CpuDecoderHandle {
  PooledFrameDecoder decoder;
};

struct GpuDecoderHandle {
  GpuPrepDecoder decoder;
};

namespace {

// The header is checked first, so that `metadataStore` is read only from a record of the expected
// version.
bool isValidJob(const AsyncFrameJob* job) {
  return hasHeader(job, ASYNC_FRAME_JOB_VERSION) && isValidMetadataStoreHandle(job->metadataStore);
}

template <class Handle>
Handle* create() {
  return guarded<Handle*>(nullptr, [] { return new Handle; });
}

// A bad job answers a small status number and a failure inside the decoder answers 0, so a host
// has to tell both from a real size.
template <class Decoder>
uint64_t requiredOutputSize(const AsyncFrameJob* job) {
  if (!isValidJob(job)) return STATUS_BAD_RECORD_HEADER;  // No container is that small.
  return guarded(uint64_t{0}, [&] { return Decoder::requiredOutputSize(*job); });
}

// A bad job is reported before a null handle. `submit` runs only once `handle` is known not to be
// null, which is why the callers' lambdas dereference it without a check.
template <class Handle, class Submit>
ApiStatus submitJob(Handle* handle, const AsyncFrameJob* job, Submit&& submit) {
  if (!isValidJob(job)) return STATUS_BAD_RECORD_HEADER;
  return handle ? guardedStatus(STATUS_INTERNAL_ERROR, submit) : ApiStatus{STATUS_INTERNAL_ERROR};
}

}  // namespace

// ---- The CPU decoder ----

CpuDecoderHandle* K7Z_CAB() { return create<CpuDecoderHandle>(); }

// Deleting null does nothing, so a failed creation needs no special case.
void K7Z_CAA(CpuDecoderHandle* handle) { delete handle; }

// Nothing is returned, so a host does not learn here that opening has thrown.
void K7Z_CAC(CpuDecoderHandle* handle, uint32_t threads) {
  if (handle) guarded([&] { handle->decoder.open(threads); });
}

void K7Z_CAD(CpuDecoderHandle* handle) {
  if (handle) handle->decoder.close();
}

uint32_t K7Z_CAF() { return guarded(0u, processorCount); }

uint64_t K7Z_CAG(const AsyncFrameJob* job) { return requiredOutputSize<PooledFrameDecoder>(job); }

uint64_t K7Z_CAI(const void* atom, uint64_t length, uint32_t decodeMode) {
  return guarded(uint64_t{0},
                 [&] { return PooledFrameDecoder::rawFrameOutputSize(hostBytes(atom, length), decodeMode); });
}

ApiStatus K7Z_CAE(CpuDecoderHandle* handle, AsyncFrameJob* job) {
  return submitJob(handle, job, [&] { return handle->decoder.submitClipFrame(*job); });
}

ApiStatus K7Z_CAJ(CpuDecoderHandle* handle, const void* atom, uint64_t length, AsyncFrameJob* job) {
  return submitJob(handle, job, [&] { return handle->decoder.submitRawFrame(hostBytes(atom, length), *job); });
}

// ---- The GPU-preparation decoder ----

GpuDecoderHandle* K7Z_CGB() { return create<GpuDecoderHandle>(); }

void K7Z_CGA(GpuDecoderHandle* handle) { delete handle; }

void K7Z_CGC(GpuDecoderHandle* handle) {
  if (handle) guarded([&] { handle->decoder.open(); });
}

void K7Z_CGD(GpuDecoderHandle* handle) {
  if (handle) handle->decoder.close();
}

// Answers STATUS_NOT_LOADED if the handle has no clip, which differs from a clip that the GPU path
// does not support.
ApiStatus K7Z_CGF(ClipHandle* handle) {
  return clipStatus(handle,
                    [](LoadedClip& clip) { return isClipGpuDecodable(clip) ? STATUS_OK : STATUS_NOT_SUPPORTED; });
}

uint64_t K7Z_CGG(const AsyncFrameJob* job) { return requiredOutputSize<GpuPrepDecoder>(job); }

// Works from the frame's length alone, so unlike K7Z_CGG there is no job to check.
uint64_t K7Z_CGH(uint64_t length) {
  return guarded(uint64_t{0}, [&] { return GpuPrepDecoder::rawFrameOutputSize(length); });
}

ApiStatus K7Z_CGE(GpuDecoderHandle* handle, AsyncFrameJob* job) {
  return submitJob(handle, job, [&] { return handle->decoder.submitClipFrame(*job); });
}

ApiStatus K7Z_CGI(GpuDecoderHandle* handle, const void* atom, uint64_t length, AsyncFrameJob* job) {
  return submitJob(handle, job, [&] { return handle->decoder.submitRawFrame(hostBytes(atom, length), *job); });
}
