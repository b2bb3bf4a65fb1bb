/**
 * Receiving a camera's stream. The library does no networking: the host hands each packet to an acknowledger and then,
 * if that answers ACK_ACCEPTED, to a recorder, a live view or both. Packets are only read, and only during the call.
 *
 * A packet is "ZAVF", a stop flag, a flags byte (bit 0 asks for an acknowledgement), a payload flag, a kind (0 start,
 * 1 data), a big-endian 32-bit sequence number, and its payload. Data packets carry the atoms of a clip and are at
 * least 1036 bytes long. An atom may span packets, and the rest of the packet in which such an atom ends is ignored.
 */
#ifndef K7Z_STREAM_H
#define K7Z_STREAM_H

#include "decode.h"
#include "metadata.h"

/* ---- Acknowledging ---- */

typedef struct AcknowledgerHandle AcknowledgerHandle;

/**
 * Sends an acknowledgement to the camera: "ZAVF", three zeros, a status and a sequence number, 12 bytes in all.
 * Called inside K7Z_EAC. Its answer is ignored.
 *
 * Status 2 confirms the packet, 3 its stop flag and 8 its ZSRF payload; 6 refuses its kind; 4 reports a gap, and
 * carries the number of the last packet that arrived in order.
 */
typedef int32_t (*StreamSendCallback)(void* user, const void* bytes, uint64_t size);

/** One of the ACK_ values. */
typedef uint32_t AckResult;
enum K7Z_UINT32 {
  ACK_ACCEPTED = 0, /**< The next data packet in order, or a start packet, which restarts the count at 0. */
  ACK_IGNORED = 1,  /**< Malformed, repeated, too early, or not meant for a receiver. */
  ACK_NO_CALLBACK = 2,
  ACK_INTERNAL_ERROR = 3, /**< A null handle, or an exception from the callback. */
  ACK_STOP = 4            /**< The camera asks the host to stop. */
};

/** Makes an acknowledger. Null when memory is short. */
K7Z_API AcknowledgerHandle* K7Z_EAB(StreamSendCallback send, void* user);

/** Destroys it. */
K7Z_API void K7Z_EAA(AcknowledgerHandle* acknowledger);

/** Checks a packet's place in the sequence, and sends whatever answer is due. */
K7Z_API AckResult K7Z_EAC(AcknowledgerHandle* acknowledger, const void* packet, uint64_t size);

/* ---- Remote commands ----
 *
 * The library only checks the arguments, and calls the host with the command's number on the calling thread. Each
 * command answers what the host's function answers; 1 if it was not sent; 8 for a null handle or an exception.
 */

typedef struct RemoteCommandHandle RemoteCommandHandle;

/** Carries one command to the camera. */
typedef int32_t (*RemoteCommandCallback)(void* user, int32_t command, intptr_t value);

/**
 * Makes a sender. Null when memory is short.
 *
 * @param valueCallback    For commands 422, 573 and 574.
 * @param commandCallback  For commands 571 and 572. Without it, or without `user`, no command at all is sent.
 */
K7Z_API RemoteCommandHandle* K7Z_FAB(RemoteCommandCallback valueCallback, RemoteCommandCallback commandCallback,
                                     void* user);

/** Destroys it. */
K7Z_API void K7Z_FAA(RemoteCommandHandle* sender);

/** Sends command 422 with 0 or 1. */
K7Z_API int32_t K7Z_FAC(RemoteCommandHandle* sender, int32_t on);

/** Sends command 571 with the value, which may be a number or a pointer. */
K7Z_API int32_t K7Z_FAD(RemoteCommandHandle* sender, intptr_t value);

/** Sends command 572 likewise. */
K7Z_API int32_t K7Z_FAE(RemoteCommandHandle* sender, intptr_t value);

/** Sends command 573, if the number is 1 to 999. */
K7Z_API int32_t K7Z_FAF(RemoteCommandHandle* sender, int32_t number);

/** Sends command 574 likewise. */
K7Z_API int32_t K7Z_FAH(RemoteCommandHandle* sender, int32_t number);

/* ---- Receiving ---- */

/**
 * What became of the last atom in a packet: one of the FEED_ values. If a recorder fails to store any atom of the
 * packet, it answers that failure instead, as a ClipWriterStatus (5, 6, 7, 8 or 10; see writing.h).
 */
typedef uint32_t StreamFeedResult;
enum K7Z_UINT32 {
  FEED_SKIPPED = 0,    /**< Bytes that the receiver has no use for. */
  FEED_FRAME = 1,      /**< A frame is complete. */
  FEED_MORE = 2,       /**< Taken; no frame is complete. */
  FEED_BAD_START = 5,  /**< A malformed start packet. */
  FEED_OVERLAP = 6,    /**< An atom began before the last was complete, and was dropped. */
  FEED_END = 9,        /**< A trailer: the end of one of the camera's files. Also a null handle or an internal error. */
  FEED_GAP = 13,       /**< Dropped because a packet is missing. All from that one on must be sent again. */
  FEED_BAD_PACKET = 14 /**< Dropped as malformed; or a recorder still lacks the clip's header or pixel map. */
};

typedef struct RecorderHandle RecorderHandle;

/**
 * Makes a recorder, which writes the stream's frames as a clip under `folder` (see writing.h), with its pixel map and
 * the file that a start packet transferred. Sound and other tracks are not recorded. The clip stays open, whatever
 * headers and trailers follow, until K7Z_GAF or K7Z_GAA.
 *
 * @param folder      Is copied; a relative one is taken from the current folder now, and not when the clip's
 *                    header comes (see writing.h).
 * @param reelNumber  1 to 999, as is `clipNumber`. Otherwise frames answer 5 until K7Z_GAF has given valid ones.
 * @return Null when memory is short.
 */
K7Z_API RecorderHandle* K7Z_GAB(const char* folder, int32_t reelNumber, int32_t clipNumber);

/** Finishes the clip, if one is open, and destroys the recorder. */
K7Z_API void K7Z_GAA(RecorderHandle* recorder);

/** Takes one packet. */
K7Z_API StreamFeedResult K7Z_GAC(RecorderHandle* recorder, const void* packet, uint64_t size);

/** As K7Z_GAC. `dropped`, unless null, is set to 1 by a frame that the camera dropped, and is never cleared. */
K7Z_API StreamFeedResult K7Z_GAD(RecorderHandle* recorder, const void* packet, uint64_t size, uint8_t* dropped);

/** As K7Z_GAD. `store`, unless null, receives the metadata of each frame that is completed. */
K7Z_API StreamFeedResult K7Z_GAE(RecorderHandle* recorder, const void* packet, uint64_t size, uint8_t* dropped,
                                 MetadataStoreHandle* store);

/**
 * Finishes the clip, if one is open. The next frame starts another, with these numbers.
 *
 * @return 0 unless both numbers are 1 to 999, and then nothing changes. Also 0 if the clip's indexes could not be
 *         written, although the numbers are then taken.
 */
K7Z_API ApiBool K7Z_GAF(RecorderHandle* recorder, int32_t reelNumber, int32_t clipNumber);

typedef struct LiveViewHandle LiveViewHandle;

/**
 * Makes a live view, which keeps only the newest frame. One thread may feed it while others decode.
 * Null when memory is short.
 *
 * The child of a fork() may go on feeding the parent's live view, from a start packet, and decoding it: a fork waits
 * while a packet is being taken, but not for a decode. A decode that the parent's thread had under way stays the
 * parent's, and the child's first decode takes the newest frame.
 */
K7Z_API LiveViewHandle* K7Z_IAB(void);

/** Destroys it. */
K7Z_API void K7Z_IAA(LiveViewHandle* view);

/** Takes one packet. `dropped`, unless null, is set to 1 by an atom marked as dropped, and is never cleared. */
K7Z_API StreamFeedResult K7Z_IAC(LiveViewHandle* view, const void* packet, uint64_t size, uint8_t* dropped);

/**
 * Decodes the newest frame as K7Z_SAB does, repairing the pixels that the stream's pixel map lists. That uses the frame
 * up, whatever the outcome.
 *
 * @return STATUS_OUT_OF_RANGE if no frame has arrived since the last call, or while another thread's call is decoding;
 *         STATUS_NOT_LOADED at full and half size until the pixel map that the frame announces has arrived; otherwise
 *         as K7Z_SAB, but for every host.
 */
K7Z_API ApiStatus K7Z_IAD(LiveViewHandle* view, const FrameDecodeRequest* request);

#endif
