/** What a camera records beside picture and sound: tagged frames, motion, and data from external devices. */
#ifndef K7Z_TRACKS_H
#define K7Z_TRACKS_H

#include "clip.h"

#define FRAME_ITEM_RECORD_VERSION 1u

/** Frames that the camera's operator tagged. */
typedef struct FrameItemRecord {
  uint32_t version; /**< FRAME_ITEM_RECORD_VERSION. */
  uint32_t size;    /**< sizeof(FrameItemRecord). */
  uint32_t kind;    /**< The library writes 1. */
  uint32_t reserved;
  uint64_t firstFrame;
  uint64_t lastFrame;
} FrameItemRecord;
K7Z_ASSERT_SIZE(FrameItemRecord, 32);
K7Z_ASSERT_OFFSET(FrameItemRecord, firstFrame, 16);

/** Number of tags. */
K7Z_API uint64_t K7Z_ABS(ClipHandle* clip);

/** Reads one into a record whose header is set. @return 1 if read. */
K7Z_API ApiBool K7Z_ABT(ClipHandle* clip, uint64_t index, FrameItemRecord* record);

/** One reading of the camera's motion sensor. Clock, axes and units are the camera's. */
typedef struct MotionSample {
  uint64_t time;
  float values[6]; /**< Three recorded in thousandths, then three recorded in hundredths. */
} MotionSample;
K7Z_ASSERT_SIZE(MotionSample, 32);

/** Number of motion samples of the last clip loaded: closing it, or an open that fails, leaves the number. */
K7Z_API uint64_t K7Z_ACQ(ClipHandle* clip);

/** Reads `count` of them from `first` on, or all the rest if `count` is 0. @return 1 if all were read. */
K7Z_API ApiBool K7Z_ACR(ClipHandle* clip, MotionSample* samples, uint64_t first, uint64_t count);

/** Whether the clip's data track is of type ET3D: text records of name and value pairs. */
K7Z_API ApiBool K7Z_ACN(ClipHandle* clip);

/** Number of ET3D records. */
K7Z_API uint64_t K7Z_ACO(ClipHandle* clip);

/** The pairs of one record, such as "POS,1.5,ROT,2". Owned by the clip; null if out of range. */
K7Z_API const char* K7Z_ACP(ClipHandle* clip, uint64_t index);

/** Extended features only. The four-character type of the data track. @return 1 if there is one. */
K7Z_API ApiBool K7Z_ACV(ClipHandle* clip, uint32_t* type);

/**
 * Extended features only. Number of items in the data track.
 *
 * @param bufferSize  Required. Receives a size in bytes that holds any of them.
 */
K7Z_API uint64_t K7Z_ACW(ClipHandle* clip, uint64_t* bufferSize);

/**
 * Extended features only. Reads an item of the data track as it is stored; ET3D records get fresh checksums.
 *
 * @param buffer  Aligned to 4096 bytes.
 * @param size    In: the size from K7Z_ACW, rounded up to a multiple of 4096. Out: the bytes read.
 * @return STATUS_OK; STATUS_BAD_BUFFER; STATUS_OUT_OF_RANGE, also without a data track; STATUS_DECODE_FAILED if
 *         nothing could be read; STATUS_INTERNAL_ERROR without extended features.
 */
K7Z_API ApiStatus K7Z_ACX(ClipHandle* clip, uint64_t item, void* buffer, uint64_t* size);

#endif
