/**
 * Decoders that work in the background, for a host that develops frames itself, as a rule on a GPU.
 *
 * The CPU decoder (K7Z_CAA..K7Z_CAJ) delivers a frame's raw planes. The GPU-preparation decoder (K7Z_CGA..K7Z_CGI)
 * only reads the frame and delivers its compressed parts. Both write the container of frame_container.h.
 *
 * Create a decoder and open it. For each frame fill an AsyncFrameJob, ask for its size, give it a buffer and submit it.
 *
 * - A submission that answers STATUS_OK is followed by exactly one call of the job's callback; any other by none.
 * - Frames are read in the order of submission. The CPU decoder may finish them in any order, several at a time.
 * - Any threads may submit at the same time. A submission waits while the decoder's queue is full, unless it is made
 *   from a callback: those never wait.
 * - Opening, closing and destroying wait for every job. Never call them from a callback, or while another of the
 *   host's threads submits to that decoder. A submission from a callback meanwhile answers STATUS_NOT_OPENED.
 * - Decoders have threads of their own. They run beside each other and beside synchronous decodes, except that a frame
 *   cannot be read from a clip while a synchronous decode is under way.
 * - In the child of a fork(), a decoder that the parent had opened has none of its threads. There it takes no jobs
 *   (STATUS_NOT_OPENED) and calls back for none of the parent's; closing or destroying it returns at once and leaves
 *   what those jobs hold allocated. Opened again, it has threads of the child's own.
 */
#ifndef K7Z_ASYNC_H
#define K7Z_ASYNC_H

#include "frame_container.h"

typedef struct CpuDecoderHandle CpuDecoderHandle;
typedef struct GpuDecoderHandle GpuDecoderHandle;
struct AsyncFrameJob;

/**
 * Ends a job, on one of the decoder's threads, with no lock held. The library has let go of the job and all that it
 * points to, so the callback may free it or submit it again. The thread does no other work until this returns.
 *
 * @param status  STATUS_OK; STATUS_ABORTED; STATUS_UNSUITABLE if the frame could not be read from its clip;
 *                STATUS_DECODE_FAILED if it is damaged; STATUS_INVALID_PARAMETER from the GPU-preparation decoder for
 *                an unknown decode mode; STATUS_INTERNAL_ERROR. After a failure the buffer holds nothing of use.
 */
typedef void (*AsyncFrameCallback)(struct AsyncFrameJob* job, ApiStatus status);

#define ASYNC_FRAME_JOB_VERSION 1u

/**
 * One frame to deliver. From its submission to its callback the job, its clip, its buffer and its store must stay
 * valid, and the host may touch only `abortFlag` and `hostData`.
 */
typedef struct AsyncFrameJob {
  uint32_t version; /**< ASYNC_FRAME_JOB_VERSION. */
  uint32_t size;    /**< sizeof(AsyncFrameJob). */
  /**
   * Set it at any time, from any thread (with an atomic store), to have the rest of the job skipped. The callback
   * still comes, with STATUS_ABORTED unless the job was done already. The library never writes it.
   */
  uint8_t abortFlag;
  uint8_t reserved[7];
  ClipHandle* clip;       /**< Null for a frame in memory. */
  uint64_t exposureTrack; /**< 0, or 1 for the second exposure of a dual-exposure clip. */
  uint64_t frameIndex;    /**< Counted from 0. */
  AsyncFrameCallback callback;
  void* hostData; /**< Never read. */
  /** A DecodeMode. At full and half size, a clip whose extended highlights are on (K7Z_ADE) gives both exposures. */
  uint32_t decodeMode;
  uint32_t reserved2;
  void* outputBuffer;  /**< Of any alignment. */
  uint64_t outputSize; /**< In bytes. A container cannot use more than 4 GiB. */
  /** Null, or a store that receives the frame's metadata. Jobs that are under way must not share one. */
  MetadataStoreHandle* metadataStore;
} AsyncFrameJob;
K7Z_ASSERT_SIZE(AsyncFrameJob, 88);
K7Z_ASSERT_OFFSET(AsyncFrameJob, clip, 16);
K7Z_ASSERT_OFFSET(AsyncFrameJob, callback, 40);
K7Z_ASSERT_OFFSET(AsyncFrameJob, decodeMode, 56);
K7Z_ASSERT_OFFSET(AsyncFrameJob, outputBuffer, 64);
K7Z_ASSERT_OFFSET(AsyncFrameJob, metadataStore, 80);

/* ---- The CPU decoder ---- */

/** A new decoder, not yet opened. Null if memory runs out. */
K7Z_API CpuDecoderHandle* K7Z_CAB(void);

/** Closes and frees the decoder. */
K7Z_API void K7Z_CAA(CpuDecoderHandle* decoder);

/**
 * Opens the decoder, closing it first if need be. One thread reads the frames and `threads` more decode them.
 * `threads` + 3 jobs, and at least 5, can wait to be read.
 *
 * @param threads  0 for as many as K7Z_CAF answers.
 */
K7Z_API void K7Z_CAC(CpuDecoderHandle* decoder, uint32_t threads);

/** Completes every job and stops the threads. The decoder can be opened again. */
K7Z_API void K7Z_CAD(CpuDecoderHandle* decoder);

/** The number of processors; at least 1. */
K7Z_API uint32_t K7Z_CAF(void);

/**
 * The bytes that a job's buffer needs, wherever it lies. They depend on the clip and the decode mode, and change when
 * the clip's pixel fixes or its extended highlights do.
 *
 * @return More than 4096; 0 if the clip is not loaded, or the mode is unknown or leaves no samples; and the number
 *         STATUS_BAD_RECORD_HEADER if the header of the job or of its store is wrong.
 */
K7Z_API uint64_t K7Z_CAG(const AsyncFrameJob* job);

/** The same for a frame in memory (see raw_frame.h). 0 if its size cannot be read or the mode is unknown. */
K7Z_API uint64_t K7Z_CAI(const void* atom, uint64_t length, uint32_t decodeMode);

/**
 * Submits a frame of the job's clip.
 *
 * @return STATUS_OK, or the first that applies of: STATUS_INTERNAL_ERROR for a null decoder; STATUS_NOT_OPENED;
 *         STATUS_BAD_BUFFER if it is smaller than K7Z_CAG asks; STATUS_NOT_LOADED; STATUS_OUT_OF_RANGE for the frame or
 *         the track; STATUS_INVALID_PARAMETER without a callback; STATUS_INTERNAL_ERROR if the mode is unknown or
 *         leaves no samples; STATUS_BAD_BUFFER if it is null or the container would pass 4 GiB; STATUS_OUT_OF_MEMORY.
 */
K7Z_API ApiStatus K7Z_CAE(CpuDecoderHandle* decoder, AsyncFrameJob* job);

/**
 * Submits a frame in memory, of version 4 or later. It is not copied, and must stay as it is until the callback. The
 * job's track and frame are ignored. If it names a clip all the same, the buffer must be large enough for that clip,
 * and the container gets that clip's pixel fixes.
 *
 * @return As K7Z_CAE, where that does not concern the clip. Also STATUS_INVALID_PARAMETER for a null frame;
 *         STATUS_INVALID_ARGUMENT for one of at most 512 bytes; STATUS_DECODE_FAILED if it is no frame; and
 *         STATUS_INTERNAL_ERROR if its header is damaged or it needs its camera's pixel map.
 */
K7Z_API ApiStatus K7Z_CAJ(CpuDecoderHandle* decoder, const void* atom, uint64_t length, AsyncFrameJob* job);

/* ---- The GPU-preparation decoder ---- */

/** A new decoder, not yet opened. Null if memory runs out. */
K7Z_API GpuDecoderHandle* K7Z_CGB(void);

/** Closes and frees the decoder. */
K7Z_API void K7Z_CGA(GpuDecoderHandle* decoder);

/** Opens the decoder, closing it first if need be. It has one thread, and 7 jobs can wait for it. */
K7Z_API void K7Z_CGC(GpuDecoderHandle* decoder);

/** Completes every job and stops the thread. The decoder can be opened again. */
K7Z_API void K7Z_CGD(GpuDecoderHandle* decoder);

/**
 * Whether the decoder serves a clip: it must be of version 5 or later, and coded with JPEG 2000 or the DCT codec.
 *
 * @return STATUS_OK, STATUS_NOT_LOADED or STATUS_NOT_SUPPORTED.
 */
K7Z_API ApiStatus K7Z_CGF(ClipHandle* clip);

/** As K7Z_CAG, with room for the clip's largest frame. 0 unless K7Z_CGF accepts the clip; any mode will do. */
K7Z_API uint64_t K7Z_CGG(const AsyncFrameJob* job);

/** The same for a frame in memory of that many bytes. 0 for 0. */
K7Z_API uint64_t K7Z_CGH(uint64_t length);

/**
 * Submits a frame of the job's clip.
 *
 * @return As K7Z_CAE, with the size that K7Z_CGG asks. An unknown mode is accepted, and reported to the callback; in
 *         its place comes STATUS_NOT_SUPPORTED for a clip that K7Z_CGF refuses.
 */
K7Z_API ApiStatus K7Z_CGE(GpuDecoderHandle* decoder, AsyncFrameJob* job);

/**
 * Submits a frame in memory, which must stay as it is until the callback. K7Z_CGH gives the buffer's size.
 *
 * @return As K7Z_CAJ, but STATUS_NOT_SUPPORTED if the frame's header is damaged, it needs its camera's pixel map, or
 *         K7Z_CGF would refuse its clip. An unknown mode is reported to the callback.
 */
K7Z_API ApiStatus K7Z_CGI(GpuDecoderHandle* decoder, const void* atom, uint64_t length, AsyncFrameJob* job);

#endif
