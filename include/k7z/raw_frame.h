/**
 * Frames held in the host's memory, with no clip open.
 *
 * `atom` is one video-frame atom with its 8-byte head, as a camera streams it or as it lies in a clip's file, and
 * `length` the number of its bytes that are there. The library reads no further, and keeps no pointer to them.
 */
#ifndef K7Z_RAW_FRAME_H
#define K7Z_RAW_FRAME_H

#include "decode.h"

/**
 * Tells how long a frame of version 5 or 6 is from its first 16 bytes.
 *
 * @param size        Receives the atom's size, head included.
 * @param paddedSize  Receives that rounded up to 4096: the distance to the next atom of a file.
 * @return STATUS_OK; STATUS_INVALID_PARAMETER for a null or empty buffer; STATUS_UNSUITABLE below 16 bytes;
 *         STATUS_NOT_SUPPORTED for any other atom; STATUS_INVALID_ARGUMENT, with both sizes written, for a dropped
 *         frame or one of at most 4096 bytes.
 */
K7Z_API ApiStatus K7Z_SAH(const void* atom, uint64_t length, uint32_t* size, uint32_t* paddedSize);

/**
 * Reads what places a whole frame of version 5 or 6 in a stream. Any output may be null.
 *
 * @param frameNumber  As the camera counts.
 * @param timestamp    By the camera's clock.
 * @param item210      The value of that header item, or 0.
 * @param item209      The flags of all such header items together, or 0.
 * @return As K7Z_SAH; also STATUS_UNSUITABLE if the frame is cut short, and STATUS_DECODE_FAILED if its header items
 *         are missing or malformed.
 */
K7Z_API ApiStatus K7Z_SAI(const void* atom, uint64_t length, uint64_t* frameNumber, uint64_t* timestamp,
                          uint64_t* item210, uint32_t* item209);

/**
 * Extended features only. Reads the full size of a frame of version 3 or later from more than 512 of its bytes.
 *
 * @return 1 if it was found and written.
 */
K7Z_API ApiBool K7Z_SAF(const void* atom, uint64_t length, uint32_t* width, uint32_t* height);

/**
 * Extended features only. Adds the metadata of a frame, or of a ZAV2 clip-header atom, to a store. After a failure
 * the store may hold part of it.
 *
 * @param external  Null, or a store for the pairs that a host put into the camera.
 * @param changed   Null, or receives whether those pairs changed with this frame: 0 for a clip header, and nothing for
 *                  a frame without `external`.
 * @return STATUS_OK; STATUS_INVALID_PARAMETER for a null buffer; STATUS_INVALID_ARGUMENT for a frame of at most 512
 *         bytes; STATUS_DECODE_FAILED; STATUS_INTERNAL_ERROR without extended features.
 */
K7Z_API ApiStatus K7Z_SAA(const void* atom, uint64_t length, MetadataStoreHandle* store, MetadataStoreHandle* external,
                          uint8_t* changed);

/**
 * Extended features only. Fills the record, whose header must be set, with the settings that a frame was shot with.
 *
 * @return As K7Z_SAA.
 */
K7Z_API ApiStatus K7Z_SAE(const void* atom, uint64_t length, ClipProcessingRecord* record);

/**
 * Extended features only. Decodes a frame as K7Z_AAI does.
 *
 * The request's processing record is laid over the frame's own settings, and is not changed. These stay the frame's:
 * toneMapFlag, hdrModeFlag, flashingPixelAdjust, maskLineAdjust and lensCorrection; the CDL's switch, and its values
 * unless the record's cdlEnabled is set; and peakNits if the record's is out of range. The request's blend is ignored.
 *
 * @return As K7Z_SAA and K7Z_AAI. Also STATUS_NOT_LOADED at full and half size if the frame needs its camera's pixel
 *         map, which the library knows only once the frame's clip has been opened.
 */
K7Z_API ApiStatus K7Z_SAB(const void* atom, uint64_t length, const FrameDecodeRequest* request);

#endif
