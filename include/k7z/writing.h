/**
 * Making new clips: from a range of an open clip, from a header and frames, or from a plain stream of atoms.
 *
 * A clip is written as numbered segment files. A segment ends before it reaches 2 GiB in header version 4, and
 * 4 GiB or the host's own limit in versions 5 and 6. Nothing is encoded: pictures are copied as they are, under a new
 * clip identifier and with frames renumbered from 1.
 *
 * - No new file ever replaces anything. On disk each segment, and the LUT file that a copy takes along, is made in one
 *   step with the check that its name is free, so a name that anything has (a file, a folder, a pipe, or a symbolic
 *   link, whether or not it leads anywhere) is never written and is left exactly as it was, even where another
 *   program takes the name after the library looked. No link is followed for a new file, so nothing is ever written
 *   where one points; folders on the way may be links. The write that needed the name fails as for an existing file.
 *   Through a host's IoInterface, which cannot create a file exclusively, the library asks to read the name first, and
 *   writes it only if that fails (io.h).
 * - A failure removes only files that the library made itself, and only while their names still give those files.
 * - Atoms that the host hands over are only read, and only during the call.
 * - Nothing is held back in memory but the indexes. A clip that was never finished still opens, with all its frames
 *   but perhaps the last.
 * - A clip begins with its first picture. Dropped frames before that are accepted and left out; sound and track items
 *   before it are refused.
 * - A clip that is being written belongs to the process that started it. After a fork(), a trim goes on in the parent
 *   only, and the child gets none of its callbacks. A writer or recorder (stream.h) that the parent made writes the
 *   parent's files: the child must neither write with it nor destroy it, which would finish the parent's clip, but
 *   may make its own.
 */
#ifndef K7Z_WRITING_H
#define K7Z_WRITING_H

#include "clip.h"
#include "metadata.h"

/* ---- Trimming ---- */

/** One of the TRIM_ values. */
typedef uint32_t TrimCode;
enum K7Z_UINT32 {
  TRIM_PROGRESS = 1, /**< A frame has been written. Every other code ends the trim. */
  TRIM_FINISHED = 2, /**< Success. Also after the host has stopped the trim: the shorter clip is complete. */
  TRIM_OUT_OF_MEMORY = 3,
  TRIM_BAD_FRAME_RATE = 5,    /**< The frame-rate index is not allowed for this clip. */
  TRIM_READ_FAILED = 6,       /**< A frame is dropped, unreadable or too damaged to copy, or the pixel map, the first
                                   audio block or the LUT file is unreadable or gone. */
  TRIM_WRITE_FAILED = 8,      /**< A write of anything: the LUT, a frame, sound, an index or a trailer. Also for a
                                   file of the LUT file's name in the folder that holds other text. */
  TRIM_UNSUITABLE = 10,       /**< Header versions before 4 and version 5.0 cannot be copied. */
  TRIM_BAD_TARGET = 11,       /**< The path is empty. */
  TRIM_AUDIO_READ_FAILED = 12 /**< Samples could not be read. */
};

/**
 * Called on the trim's own thread: with TRIM_PROGRESS after each frame, and then exactly once with the outcome, when
 * the trim has closed all its files. It may call any export.
 *
 * @param frame      The frame of the source that was written last; the first of the range if none was.
 * @param lastFrame  The end of the range.
 * @return For TRIM_PROGRESS, 0 to stop here. Sound that is not yet written, up to a second of it, is then left out.
 */
typedef ApiBool (*TrimCallback)(TrimCode code, void* user, uint64_t frame, uint64_t lastFrame);

/**
 * Starts copying frames `firstFrame` to `lastFrame`, both included, into a new clip, and returns at once. The new clip
 * takes its name from the "original_filename" key if that is a camera's name for a segment, as A001_C002_0507XY_001.K7Z
 * is, and else, as from a damaged header, from the name of the clip's first file; its segment number, if it has one,
 * becomes 1. Both exposures come along, each in its place, and so do the markers in the range, the sensor's pixel map
 * and the camera's LUT file; sidecars and other tracks do not. The source may be used, or closed, while the trim runs.
 *
 * What the folder holds after a failure:
 * - Before it writes anything, the trim reads all that the copy begins with: the first frame of the range, the pixel
 *   map, the first audio block and the LUT file. A new clip takes its description from its first frame, so that frame
 *   must also parse, be fit to copy, and not make the copy show one exposure as the other. If any of this fails, the
 *   trim ends with TRIM_READ_FAILED and leaves the folder as it was.
 * - A file of the LUT file's name that the folder holds already stays as it is. If it holds the same text,
 *   the copy goes on without writing one; if not, or if it cannot be read, the trim ends with TRIM_WRITE_FAILED and
 *   leaves the folder as it was.
 * - On disk the clip's first file is made next, with its header, so a copy whose name is taken writes nothing, not
 *   even the LUT file, and ends with TRIM_WRITE_FAILED.
 * - The LUT file is written next. On disk it goes under a temporary name and takes its own once whole, which fails
 *   rather than replace a file that has appeared meanwhile: if that file holds the same text, as one that another
 *   copy wrote does, the copy goes on with it. A write of it that fails leaves the folder as it was, but for the
 *   header-only first file, which is removed. Through the host's IoInterface, which can neither rename nor remove, the
 *   LUT file is written in place before any file of the clip, and a failure leaves it empty or cut short, and no clip.
 * - Copies into one folder share its LUT file. A copy that ends with TRIM_FINISHED has the file beside it with the
 *   source's text, whatever other copies did meanwhile, in this process or another, and whatever its name: on disk
 *   each copy that relies on the file holds it open, under a shared advisory lock (flock), until it ends.
 * - A LUT file that another program keeps under an exclusive lock (flock) for more than three seconds ends the copy
 *   with TRIM_WRITE_FAILED after that wait, and the folder is left as it was.
 * - Frames further in are copied as they stand, unless one cannot be read or is too damaged for any clip to hold: the
 *   trim then ends there with TRIM_READ_FAILED (TRIM_AUDIO_READ_FAILED for sound) and keeps the copy: a finished clip
 *   of the frames before it (those reported with TRIM_PROGRESS), with the sound written so far, up to a second short
 *   of them, and the LUT file beside it.
 * - A write of the clip that fails ends the trim with TRIM_WRITE_FAILED, and leaves the LUT file and the clip as far
 *   as it was written: finished, of the frames reported with TRIM_PROGRESS, if its indexes and trailer could still be
 *   written; else its last segment has none, and opens by a scan, with all its frames but perhaps the last.
 * - On disk, after any failure, a copy that would not open, as a header alone or with no frame that a scan can trust,
 *   is removed, and so is the LUT file that the trim wrote: the folder is then as it was, and takes the trim again.
 *   The LUT file stays where another copy may rely on it: while one holds it, or while the folder holds anything
 *   else, which may be a clip that another copy finished under any name. It has the source's text, so a retry goes on
 *   over it. So copies into one folder that overlap and all fail may leave the LUT file and no clip; and a folder
 *   that cannot be listed keeps the LUT file after a failure. Through the host's IoInterface, which can remove
 *   nothing, such a segment is left, empty or cut short, and does not open.
 *
 * @param folder          Must exist and hold nothing whose name ends in ".K7Z", a link included. A relative one is
 *                        taken from the current folder now, so the trim writes there whatever folder is current while
 *                        it runs, unless a host's IoInterface is installed, which is given the names as the host gave
 *                        them.
 * @param withAudio       Not 0 to copy the sound, unless the frame rate changes.
 * @param callback        May be null.
 * @param frameRateIndex  0 keeps the rate. For clips of up to 100 frames a second, 1 to 15 give 23.976, 24, 25, 29.97,
 *                        30, 47.952, 48, 50, 59.94, 60, 71.928, 72, 95.904, 96 and 100. For faster ones, 16 and 17 give
 *                        119.88 and 120.
 * @param colorScienceSet 0 keeps the calibration; or a code from K7Z_ACU.
 * @return STATUS_OK if the trim has started, and only then is the callback called. STATUS_BAD_TARGET for the folder;
 *         STATUS_UNSUITABLE without a clip, for a Qrix clip, or if the clip states no file name;
 *         STATUS_INVALID_PARAMETER for the range; STATUS_INVALID_ARGUMENT for a negative set, and 15 for one that the
 *         clip does not offer; STATUS_OUT_OF_MEMORY if no thread can be started; 9 for anything unexpected.
 */
K7Z_API ApiStatus K7Z_ABU(ClipHandle* clip, const char* folder, uint64_t firstFrame, uint64_t lastFrame,
                          int32_t withAudio, void* user, TrimCallback callback, int32_t frameRateIndex,
                          int32_t colorScienceSet);

/**
 * Writes one frame as a clip of its own, without sound, and blocks until that is done. The camera's LUT file is copied
 * beside it, and a failure leaves the folder as a trim's does (K7Z_ABU).
 *
 * @param path  Of the new file. Its name must not end in a digit before the extension, or it would pass for a segment.
 * @return A TrimCode, so SUCCESS IS TRIM_FINISHED (2), not 0. Also 4 for a frame out of range; TRIM_UNSUITABLE without
 *         a clip; TRIM_BAD_TARGET for such a path; TRIM_WRITE_FAILED if anything has its name, a link included, if
 *         a file of the LUT file's name beside it holds other text, or if a write fails;
 *         TRIM_READ_FAILED for a frame that cannot be read, does not parse, is too damaged to copy or would show one
 *         exposure as the other, or for a LUT file that cannot be read (and then nothing is written); 9 for anything
 *         unexpected.
 */
K7Z_API TrimCode K7Z_ABV(ClipHandle* clip, const char* path, uint64_t frame);

/* ---- Writing atoms ----
 *
 * These writers, and the recorder of stream.h, make FOLDER/NAME.ZDC/NAME_001.K7Z and so on. NAME is as a camera's:
 * camera letter and reel number, position letter and clip number, today's month and day, and the header's two closing
 * characters. A second clip from the same header on the same day therefore needs other numbers or another folder:
 * a segment whose name anything has already, a link included, is not made, and the frame that would begin it fails
 * with CLIP_WRITER_WRITE_FAILED.
 * A relative FOLDER is taken from the current folder when the writer or recorder is made, and all of its clip's files
 * go there, whatever folder is current when they are made; while a host's IoInterface is installed then, the
 * interface is given the names as the host gave them.
 */

/** One of the CLIP_WRITER_ values. */
typedef uint32_t ClipWriterStatus;
enum K7Z_UINT32 {
  CLIP_WRITER_CREATED = 0,
  CLIP_WRITER_OK = 1, /**< Written. */
  CLIP_WRITER_ENDED = 2,
  CLIP_WRITER_BAD_ARGUMENTS = 5, /**< Also for an empty folder text, or closing characters other than 0-9 and A-Z. */
  CLIP_WRITER_BAD_INPUT = 6,     /**< A frame larger than its buffer, or a header whose letters make no name. */
  CLIP_WRITER_CANNOT_CREATE = 7, /**< The clip's folder could not be made. */
  CLIP_WRITER_WRITE_FAILED = 8,  /**< The atom is not stored: it is malformed, or the file could not be written. */
  CLIP_WRITER_INTERNAL_ERROR = 9,
  /** Sound for a clip without; or a header that is unreadable, before version 4, of version 5.0, or of a codec other
      than JPEG 2000 and DCT. */
  CLIP_WRITER_UNSUPPORTED = 10,
  CLIP_WRITER_BAD_ATOM = 12, /**< An audio block or track item of size 0, or larger than its buffer. */
  CLIP_WRITER_NO_HEADER = 13,
  CLIP_WRITER_OK_DROPPED = 101 /**< Written; bit 31 of its size word marks it as a frame that the camera dropped. */
};

typedef struct FileWriterHandle FileWriterHandle;

/**
 * Starts a clip. Its reel and clip numbers are the header's, or 1 where that has none.
 *
 * @param folder     A relative one is taken from the current folder now (see above), although the first frame makes
 *                   the clip's first file.
 * @param header     The clip-header atom. Bytes beyond the first 4096 are the pixel-map atom, padded to a multiple of
 *                   4096.
 * @param withAudio  Not 0 if K7Z_JAD will be used.
 * @return Null for a negative size or when memory is short. There is a handle also if the header or the folder is
 *         refused; every write then answers CLIP_WRITER_BAD_ARGUMENTS.
 */
K7Z_API FileWriterHandle* K7Z_JAB(const char* folder, const void* header, int32_t size, int32_t withAudio);

/** Finishes the clip and destroys the writer. */
K7Z_API void K7Z_JAA(FileWriterHandle* writer);

/**
 * Appends a frame atom. After a failure the next frame may succeed.
 *
 * @param second  Null, or in every call the other exposure's atom, padded to a multiple of 4096.
 * @return CLIP_WRITER_OK (1) or CLIP_WRITER_OK_DROPPED for success.
 */
K7Z_API ClipWriterStatus K7Z_JAC(FileWriterHandle* writer, const void* frame, uint32_t size, const void* second,
                                 uint32_t secondSize);

/**
 * Appends an audio atom, or some of its samples.
 *
 * @param size         With padding: a multiple of 4096.
 * @param firstSample  Counted for each channel, from 0.
 * @param sampleCount  -1 for all that follow.
 * @return CLIP_WRITER_OK (1) for success.
 */
K7Z_API ClipWriterStatus K7Z_JAD(FileWriterHandle* writer, const void* block, uint32_t size, int32_t firstSample,
                                 int32_t sampleCount);

typedef struct AtomWriterHandle AtomWriterHandle;

/**
 * Makes a writer for a stream of version-6 atoms, each padded to a multiple of 4096. The host collects the bytes in a
 * buffer of its own, in pieces of any size, and calls K7Z_ICD whenever K7Z_ICC answers 0.
 *
 * @param folder           Is copied; a relative one is taken from the current folder now (see above), and not
 *                         when the clip's header comes.
 * @param reelNumber       1 to 999, as is `clipNumber`; anything else is 1.
 * @param segmentLimitGiB  At most 1024. Below 4, segments end at 4 GiB.
 */
K7Z_API AtomWriterHandle* K7Z_ICB(const char* folder, int32_t reelNumber, int32_t clipNumber, uint32_t segmentLimitGiB);

/** Finishes the clip, if one is open, and destroys the writer. */
K7Z_API void K7Z_ICA(AtomWriterHandle* writer);

/**
 * How many more bytes the atom at the start of the buffer needs; at first, for its head of 64.
 *
 * @param writer  Not used.
 * @param filled  The bytes in the buffer. Set to 0 if they do not begin with an atom's head.
 * @return -1 for a null pointer or a negative count.
 */
K7Z_API int32_t K7Z_ICC(AtomWriterHandle* writer, const void* buffer, int32_t* filled);

/**
 * Takes the first atom out of the buffer, moves the rest to its start and lowers `filled`.
 *
 * A clip header starts a clip, and the trailer of a last segment ends it. Frames of the first stream, sound and track
 * items are written. All else is passed over: second exposures, pixel maps, markers and indexes.
 *
 * @param dropped  Null, or a byte that is set to 1 if the atom is marked as dropped. It is never cleared.
 * @param store    Null, or a store that receives the metadata of each frame written.
 * @return CLIP_WRITER_CREATED for a header; CLIP_WRITER_OK; CLIP_WRITER_ENDED for such a trailer;
 *         CLIP_WRITER_NO_HEADER while no clip is open. CLIP_WRITER_BAD_ARGUMENTS takes nothing out for an atom that is
 *         incomplete, and empties the buffer for bytes that are no atom. Any other failure ends the clip.
 *         CLIP_WRITER_WRITE_FAILED for a trailer or a header means that the clip before it could not be finished; the
 *         header then stays in the buffer, for the next call.
 */
K7Z_API ClipWriterStatus K7Z_ICD(AtomWriterHandle* writer, void* buffer, int32_t* filled, uint8_t* dropped,
                                 MetadataStoreHandle* store);

#endif
