/**
 * Clips: opening and closing, size and timing, metadata, and the files that belong to one.
 *
 * Frames and all other indexes are counted from 0. While a handle holds no loaded clip, an export answers 0, null, an
 * empty text or STATUS_NOT_LOADED unless it says otherwise. Texts that a clip owns are valid until it is closed.
 * Threads may share a handle, except while it is being opened, closed or destroyed.
 */
#ifndef K7Z_CLIP_H
#define K7Z_CLIP_H

#include "base.h"
#include "metadata.h"

typedef struct ClipHandle ClipHandle;

/** The largest width and height. A clip that states more does not open, and such a frame counts as damaged. */
#define K7Z_MAX_FRAME_SIDE 16384u

/** One of the CLIP_ values. */
typedef uint32_t ClipLoadState;
enum K7Z_UINT32 {
  CLIP_LOADED = 0,
  /**
   * The file is missing, is no clip or has no frames; or one of its files, its ZMD sidecar, or a .cube file that its
   * header or its sidecar's look names, is there but could not be read; or the sidecar is over 16 MiB, which is never
   * read. A .cube file that this user may not open counts as none.
   */
  CLIP_OPEN_FAILED = 2,
  CLIP_OPEN_ERROR = 6, /**< Something unexpected, such as a lack of memory. */
  CLIP_NOT_LOADED = 7, /**< A new handle, or one whose clip was closed. */
  CLIP_NULL_HANDLE = 8
};

/** One of the CLIP_KIND_ values. */
typedef uint32_t ClipKind;
enum K7Z_UINT32 {
  CLIP_KIND_NONE = 0,
  CLIP_KIND_K7Z = 1,
  CLIP_KIND_QRIX_MOVIE = 3,
  CLIP_KIND_K7Z_MOVIE = 4 /**< A movie file that holds K7Z frames. */
};

/* ---- Opening and closing ---- */

/**
 * Tells from its first 8 KiB what kind of clip a file holds, without opening the clip. CLIP_KIND_NONE also for a file
 * that is shorter or cannot be read, and for a movie that is not laid out as the cameras do it.
 */
K7Z_API ClipKind K7Z_HAJ(const char* path);

/** Makes a handle without a clip. Null if memory runs out. */
K7Z_API ClipHandle* K7Z_AAB(void);

/** Makes a handle and opens `path` as K7Z_AAE does. There is a handle also when the open fails: ask K7Z_AAD. */
K7Z_API ClipHandle* K7Z_AAC(const char* path);

/**
 * Closes the handle's clip, if any, and opens another.
 *
 * @param path  A movie file, or any segment of a K7Z clip: the others are found beside it, and so is its ZMD sidecar.
 *              A relative path is taken from the current folder now: the clip's files on disk are known from then on
 *              by their absolute paths, which every later read or save of the clip uses and which the exports that
 *              answer its paths give, whatever folder is current by then. A file that a host's IoInterface serves keeps
 *              the name that the interface was given.
 */
K7Z_API ClipLoadState K7Z_AAE(ClipHandle* clip, const char* path);

/** The outcome of the last open. */
K7Z_API ClipLoadState K7Z_AAD(ClipHandle* clip);

/** Closes the clip and keeps the handle. */
K7Z_API void K7Z_AAF(ClipHandle* clip);

/** Closes the clip and frees the handle. */
K7Z_API void K7Z_AAA(ClipHandle* clip);

/**
 * Lets go of the clip's open files, for hosts that hold many clips: an open clip holds one for each segment. Each is
 * opened again when it is next read.
 */
K7Z_API void K7Z_AAG(ClipHandle* clip);

/* ---- Size and timing ---- */

/** Width in pixels, at full size. */
K7Z_API uint32_t K7Z_AAV(ClipHandle* clip);

/** Height in pixels, at full size. */
K7Z_API uint32_t K7Z_AAW(ClipHandle* clip);

/** Number of frames. */
K7Z_API uint64_t K7Z_AAX(ClipHandle* clip);

/** Number of exposure tracks: 2 for a dual-exposure clip, otherwise 1. */
K7Z_API uint32_t K7Z_AAL(ClipHandle* clip);

/** Copies the clip's 16-byte identifier. @return 1 if copied. */
K7Z_API ApiBool K7Z_AAU(ClipHandle* clip, uint8_t identifier[16]);

/** Frames a second. */
K7Z_API float K7Z_ABB(ClipHandle* clip);

/** The rate of the timecode: half the frame rate above 30 frames a second, unless it numbers every frame. */
K7Z_API float K7Z_ABC(ClipHandle* clip);

/** A frame's timecode of the kind that the camera's operator preferred. Owned by the clip; null past its end. */
K7Z_API const char* K7Z_ABD(ClipHandle* clip, uint64_t frame);

/** A frame's absolute (time of day) timecode, likewise. */
K7Z_API const char* K7Z_ABE(ClipHandle* clip, uint64_t frame);

/** A frame's edge timecode, likewise. */
K7Z_API const char* K7Z_ABF(ClipHandle* clip, uint64_t frame);

/* ---- The clip's metadata ----
 * Items are in key order, and keys match without regard to case. Any item can be read as any type, as metadata.h
 * describes; an absent key or index reads as 0 or an empty text.
 */

/** Number of items. */
K7Z_API uint64_t K7Z_ABH(ClipHandle* clip);

/** Whether the key exists. */
K7Z_API ApiBool K7Z_ABI(ClipHandle* clip, const char* key);

/** The key of an item. */
K7Z_API void K7Z_ABJ(ClipHandle* clip, uint64_t index, StringSink* key);

/** An item as an integer, by key and by index. */
K7Z_API uint32_t K7Z_ABK(ClipHandle* clip, const char* key);
K7Z_API uint32_t K7Z_ABL(ClipHandle* clip, uint64_t index);

/** An item as text, by key and by index. */
K7Z_API void K7Z_ABM(ClipHandle* clip, const char* key, StringSink* text);
K7Z_API void K7Z_ABN(ClipHandle* clip, uint64_t index, StringSink* text);

/** An item as a float, by key and by index. */
K7Z_API float K7Z_ABO(ClipHandle* clip, const char* key);
K7Z_API float K7Z_ABP(ClipHandle* clip, uint64_t index);

/** An item's own type, by key and by index. */
K7Z_API MetadataItemType K7Z_ABQ(ClipHandle* clip, const char* key);
K7Z_API MetadataItemType K7Z_ABR(ClipHandle* clip, uint64_t index);

/**
 * Reads one frame's own metadata (timecodes, lens, exposure) into a store, without decoding its picture.
 *
 * @return STATUS_OK; STATUS_OUT_OF_RANGE; STATUS_INTERNAL_ERROR if the frame cannot be read.
 */
K7Z_API ApiStatus K7Z_ABG(ClipHandle* clip, MetadataStoreHandle* store, uint64_t frame);

/**
 * As K7Z_ABG, and also reads the name and value pairs that an external device gave to the camera.
 *
 * @param external  Receives those pairs. May be null.
 * @param changed   With `external`, receives 1 if they changed at this frame, else 0. May be null.
 */
K7Z_API ApiStatus K7Z_ACF(ClipHandle* clip, MetadataStoreHandle* store, uint64_t frame, MetadataStoreHandle* external,
                          uint8_t* changed);

/* ---- Codec and sensor ---- */

enum ClipFormatQuery {
  CLIP_IS_WAVELET = 1,
  CLIP_IS_DCT = 2,
  CLIP_IS_MONOCHROME = 3,
  CLIP_HAS_COLOR_MATCH = 4 /**< Extended features only. */
};

/** Answers a ClipFormatQuery, and 0 to any other number. */
K7Z_API ApiBool K7Z_ACS(ClipHandle* clip, uint32_t query);

enum ClipSensorQuery {
  SENSOR_IS_EARLY_COLOR = 1, /**< One of the first colour sensors, the only ones on which `hqv` acts. */
  SENSOR_IS_NOT_MOVIE = 2,   /**< Not the sensor of a movie clip. */
  SENSOR_IS_LATER_COLOR = 3, /**< Any other colour sensor of a K7Z clip. */
  SENSOR_IS_NOT_MONOCHROME = 4,
  SENSOR_IS_COLOR = 5,          /**< An early or a later colour sensor: `flashingPixelAdjust` acts on it. */
  SENSOR_COLOR_SCIENCE_SETS = 6 /**< Extended features only: how many sets K7Z_ACU lists. */
};

/** Answers a ClipSensorQuery, and 0 to any other number. */
K7Z_API uint32_t K7Z_ACT(ClipHandle* clip, uint32_t query);

/**
 * Extended features only. Lists the low-pass filter calibrations that a trim can give the clip, for when the camera
 * was set to the wrong filter.
 *
 * @param code  Receives the set's code, or 0 if there is no such set.
 * @return The filter's name, which is static; null if there is no such set.
 */
K7Z_API const char* K7Z_ACU(ClipHandle* clip, int32_t index, int32_t* code);

/* ---- Files ---- */

/** Number of media files: the segments of a K7Z clip, or 1. */
K7Z_API uint64_t K7Z_ABY(ClipHandle* clip);

/**
 * The path of a media file, owned by the clip, and how many frames and audio blocks it holds. Null if out of range. The
 * path is absolute, for a clip that was opened by a relative one too, unless a host's IoInterface serves the file.
 */
K7Z_API const char* K7Z_ABZ(ClipHandle* clip, uint64_t file, uint64_t* frameCount, uint64_t* audioBlockCount);

enum SideFileKind {
  SIDE_FILE_NONE = 0,
  SIDE_FILE_MEDIA = 1,
  SIDE_FILE_TEXT = 2, /**< A CDL file or the ZMD sidecar. */
  SIDE_FILE_LUT = 3,
  SIDE_FILE_WAV = 5
};

/**
 * Number of files that belong to the clip and should be copied with it, its media files included, as they were when it
 * was opened. The sidecar is one if it held a look, or the copy that stood in for it (io.h).
 */
K7Z_API uint64_t K7Z_ACL(ClipHandle* clip);

/** The path of one of those: absolute, as K7Z_ABZ says. @return Its SideFileKind. */
K7Z_API uint32_t K7Z_ACM(ClipHandle* clip, uint64_t index, StringSink* path);

/**
 * Where a frame lies in its media file. A dropped frame, or any of 512 bytes or less, has size 0.
 *
 * @param track  The exposure track, 0 or 1.
 * @param frame  Counted within that file.
 * @return 1 if the outputs were written.
 */
K7Z_API ApiBool K7Z_ACA(ClipHandle* clip, uint64_t file, uint64_t track, uint64_t frame, uint64_t* offset,
                        uint64_t* size);

/** Where the samples of an audio block lie, likewise. */
K7Z_API ApiBool K7Z_ACC(ClipHandle* clip, uint64_t file, uint64_t block, uint64_t* offset, uint64_t* size);

/** Sizes in bytes that hold any frame, and any audio block, of the clip. */
K7Z_API void K7Z_ACD(ClipHandle* clip, uint64_t* frameSize, uint64_t* audioBlockSize);

/**
 * The first bytes of the clip's header atom, owned by the clip. Null for a movie.
 *
 * @param size  Receives 32, 36 or 128, by the header's version.
 * @return 1 if the outputs were written.
 */
K7Z_API ApiBool K7Z_ACJ(ClipHandle* clip, const uint8_t** header, uint64_t* size);

/**
 * Checks a frame, in both exposures if it has two, against the checksums that the camera stored.
 *
 * @return STATUS_OK; STATUS_DECODE_FAILED if one differs; STATUS_NOT_SUPPORTED if the format has none;
 *         STATUS_OUT_OF_RANGE; STATUS_UNSUITABLE if the frame cannot be read; STATUS_INVALID_ARGUMENT if it is 4096
 *         bytes or less; STATUS_INTERNAL_ERROR if it is malformed.
 */
K7Z_API ApiStatus K7Z_ADC(ClipHandle* clip, uint64_t frame);

#endif
