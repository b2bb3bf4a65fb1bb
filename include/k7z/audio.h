/**
 * A clip's audio, by block or by range of samples.
 *
 * Samples are 32-bit big-endian words, interleaved by channel. Integer audio has 24 bits at the top of the word. Movie
 * clips may hold float audio ("audio_format" 1), which is scaled by a level for each channel and delivered as 32-bit
 * integers; the "ungained" reads deliver its floats as they are.
 *
 * The reads answer STATUS_OK; STATUS_NOT_SUPPORTED for a clip without audio, and for levels or an ungained read
 * without float audio; STATUS_BAD_BUFFER; STATUS_OUT_OF_RANGE; STATUS_DECODE_FAILED if nothing could be read.
 */
#ifndef K7Z_AUDIO_H
#define K7Z_AUDIO_H

#include "clip.h"

/** Number of channels, at most 4. */
K7Z_API uint32_t K7Z_AAY(ClipHandle* clip);

/** Number of samples in each channel. */
K7Z_API uint64_t K7Z_ABA(ClipHandle* clip);

/** Number of blocks. @param bufferSize  Required. Receives a size in bytes that holds any of them. */
K7Z_API uint64_t K7Z_AAZ(ClipHandle* clip, uint64_t* bufferSize);

/**
 * Reads one block.
 *
 * @param size    In: the buffer's size, which must hold the clip's largest block. Out: the bytes read.
 * @param levels  Null for the clip's own, or decibels for each channel. Under -50 is silence; over 50 counts as 50.
 */
K7Z_API ApiStatus K7Z_AAJ(ClipHandle* clip, uint64_t block, void* buffer, uint64_t* size, const int32_t* levels);

/**
 * Reads a range of samples, across blocks and segments.
 *
 * @param count  Samples of each channel. In: wanted, at least 1. Out: read, which is fewer at the clip's end.
 *               Null answers STATUS_INVALID_PARAMETER.
 */
K7Z_API ApiStatus K7Z_AAK(ClipHandle* clip, uint64_t first, uint64_t* count, void* buffer, uint64_t bufferSize,
                          const int32_t* levels);

/** K7Z_AAJ, ungained. */
K7Z_API ApiStatus K7Z_ADF(ClipHandle* clip, uint64_t block, void* buffer, uint64_t* size);

/** K7Z_AAK, ungained. */
K7Z_API ApiStatus K7Z_ADG(ClipHandle* clip, uint64_t first, uint64_t* count, void* buffer, uint64_t bufferSize);

/** The gain that a channel of float audio was recorded with; otherwise 0. */
K7Z_API float K7Z_ADH(ClipHandle* clip, uint64_t channel);

/** The clip's own level for that channel, which undoes the gain: whole decibels, -50 to 50. */
K7Z_API int32_t K7Z_ADI(ClipHandle* clip, uint64_t channel);

#endif
