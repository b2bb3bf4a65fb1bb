/**
 * Measuring colour in a picture: the white-balance picker, and matching clips to each other.
 *
 * A point is given as fractions, 0 to 1, of the width and the height from the top left. What is measured is the mean
 * camera colour of up to 36 x 36 pixels around it, in the first exposure and whatever the clip's look.
 */
#ifndef K7Z_COLOR_TOOLS_H
#define K7Z_COLOR_TOOLS_H

#include "clip.h"
#include "processing.h"

/**
 * Finds the white balance that makes a point neutral, and writes it into the record's kelvin and tint. A black point
 * gives 6502 K and tint -2.3. Nothing else in the record is read or written, and nothing at all on failure.
 *
 * @return STATUS_OK; STATUS_OUT_OF_RANGE for the frame or the point; STATUS_NOT_SUPPORTED for a monochrome clip;
 *         STATUS_OUT_OF_MEMORY; STATUS_DECODE_FAILED.
 */
K7Z_API ApiStatus K7Z_AAS(ClipHandle* clip, ClipProcessingRecord* record, uint64_t frame, float x, float y);

/** A point on the same neutral object in one of the clips to be matched. */
typedef struct ColorMatchPick {
  ClipHandle* clip;
  uint64_t frame;
  float x;
  float y;
} ColorMatchPick;
K7Z_ASSERT_SIZE(ColorMatchPick, 24);

/**
 * Extended features only. Gives each picked clip the channel gains that bring its point to a common colour, and
 * switches them on. They last until the clip is closed, and apply to K7Z_AAS and to decodes at colour version 3 other
 * than into half floats. A channel that is black at the point or in the common colour keeps a gain of 1.
 *
 * @param count      At least 2.
 * @param reference  The index of the pick whose colour is the common one, or -1 for the mean of all.
 * @return STATUS_OK; STATUS_INVALID_PARAMETER for null picks; STATUS_OUT_OF_RANGE for the count, the reference, a
 *         frame or a point; STATUS_NOT_LOADED; STATUS_OUT_OF_MEMORY; STATUS_DECODE_FAILED; STATUS_INTERNAL_ERROR
 *         without extended features. A failure changes no clip.
 */
K7Z_API ApiStatus K7Z_SAG(const ColorMatchPick* picks, uint64_t count, int32_t reference);

/** Extended features only. Switches a clip's gains, if it has any, on or off. */
K7Z_API void K7Z_ACY(ClipHandle* clip, int32_t on);

/** A clip's gains, for a host to store as they are. It has no RecordHeader. */
typedef struct ColorMatchRecord {
  uint8_t check;   /**< The library's own check byte over the last 14 bytes. */
  uint8_t version; /**< 1. */
  uint8_t reserved[2];
  float redGain;
  float greenGain;
  float blueGain;
} ColorMatchRecord;
K7Z_ASSERT_SIZE(ColorMatchRecord, 16);

enum ColorMatchDirection { COLOR_MATCH_EXPORT = 0, COLOR_MATCH_IMPORT = 1 };

/**
 * Extended features only. Copies the clip's gains into the record, or makes the record's gains the clip's and switches
 * them on.
 *
 * @param direction  COLOR_MATCH_EXPORT; any other value imports.
 * @return 1 if done. 0, with nothing changed, if the clip has no gains to export, or the record was not made by this
 *         library, has been changed, or holds a gain that is not finite.
 */
K7Z_API ApiBool K7Z_ACZ(ClipHandle* clip, ColorMatchRecord* record, int32_t direction);

#endif
