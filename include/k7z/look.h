/**
 * A clip's look: the settings that it was shot with, and what its ZMD sidecar file adds to them.
 * A record that these exports fill must have its header set, like any other.
 */
#ifndef K7Z_LOOK_H
#define K7Z_LOOK_H

#include "clip.h"
#include "processing.h"

/**
 * Fills the record with the settings that the camera recorded. Its creativeLut, the camera's 3D LUT, is the .cube file
 * that the clip names, looked for beside the clip only, and stays loaded while the clip is open.
 */
K7Z_API void K7Z_AAO(ClipHandle* clip, ClipProcessingRecord* record);

/**
 * Fills the record with those settings and, over them, the look that the sidecar holds now. Start from these. The
 * look's .cube file is looked for where the sidecar says (a relative path from the sidecar's folder), then by its file
 * name beside the sidecar, never in the current folder. A place where there is no such file, or that this user may not
 * open, as in another user's home, is passed over.
 *
 * While the clip is open it keeps the table of the look that it was opened with, which a decode without a record
 * uses, and the four latest tables that this has given out. A creativeLut that this gave names its table until four
 * other tables have been given out after it; a record that names it then decodes as one without a creative LUT, never
 * with another table, and K7Z_AAP still stores its file. A decode already under way keeps its table to the end. To
 * keep one longer, load the file that K7Z_HAB names with K7Z_HAA while it still holds that table: the load gives the
 * same handle.
 *
 * This cannot fail. A sidecar that cannot be read now gives the settings as shot, and a look whose .cube file is
 * missing, or that this user may not open, has creativeLut and creativeLutEnabled 0, unless the file beside the
 * sidecar loads. A look whose file is there but gives no table now, being empty or half written, as while an editor
 * rewrites it, malformed, or unreadable (a read that fails is tried once more), keeps it by its file, with the same
 * exception: its creativeLut names that file and no table, and its creativeLutEnabled is the look's. A decode then
 * applies no creative LUT, K7Z_HAD answers 0 and K7Z_HAB null, and K7Z_AAP stores the file (a relative lut_path
 * joined to the sidecar's folder) with the look's edge length. When the clip was opened, a sidecar, or a .cube file
 * that was there and that this user may open, that could not be read failed the open.
 */
K7Z_API void K7Z_AAN(ClipHandle* clip, ClipProcessingRecord* record);

/**
 * Saves the record as the sidecar's look, and keeps all else in that file. A decode without a record of its own uses
 * the new look once the clip has been opened again. Its creativeLut is stored as the file that the table was loaded
 * from, as K7Z_HAB names it. A creativeLut that K7Z_AAN gave on this handle since it was opened stores its file even
 * when the table is not at hand, released since or never read, as K7Z_AAN says. Only a creativeLut of 0, or another
 * that names no table (such as a load of the host's that it has released), stores none: clear creativeLut to save the
 * look without its LUT.
 *
 * @return 1 if written. On 0 the sidecar keeps its old text, except after a failure through a host's IoInterface that
 *         io.h describes. A sidecar that exists but cannot be read, or parsed to its end, is left untouched, unless it
 *         gives no sidecar document and a whole copy that a failed save left beside it stands in for it.
 */
K7Z_API ApiBool K7Z_AAP(ClipHandle* clip, const ClipProcessingRecord* record);

/** The lowest ColorVersionCode that the clip allows. 3 if no clip is loaded. */
K7Z_API uint32_t K7Z_AAT(ClipHandle* clip);

/** The ColorVersionCode that the camera showed the clip with. 3 if no clip is loaded. */
K7Z_API int32_t K7Z_ACG(ClipHandle* clip);

/**
 * Where the sidecar is or would be, beside the clip's file: an absolute path, as K7Z_ABZ says, which K7Z_AAN and
 * K7Z_AAP use from any current folder. Owned by the clip.
 */
K7Z_API const char* K7Z_AAH(ClipHandle* clip);

/** Whether a sidecar with looks was there when the clip was opened. */
K7Z_API ApiBool K7Z_ACK(ClipHandle* clip);

/**
 * Reads how the sidecar wants a dual-exposure clip shown.
 *
 * @param track  If the answer is 0, receives the one exposure track to show: 0 unless the sidecar chooses 1.
 * @return 1 if it is a blend, which `blend` then holds.
 */
K7Z_API ApiBool K7Z_AAQ(ClipHandle* clip, ExposureBlendRecord* blend, uint64_t* track);

enum DualExposureView { SHOW_ONE_TRACK = 0, SHOW_BLEND = 1 };

/**
 * Saves that choice for a dual-exposure clip: `track` (0 or 1), or the method and bias in `blend`, which is required
 * either way.
 *
 * @param mode  A DualExposureView.
 * @return 1 if written.
 */
K7Z_API ApiBool K7Z_AAR(ClipHandle* clip, int32_t mode, const ExposureBlendRecord* blend, uint64_t track);

/** Saves a non-empty XMP text in the sidecar. @return 1 if written. */
K7Z_API ApiBool K7Z_ABW(ClipHandle* clip, const char* xmp);

/** Reads it back. @return 1 if there is one; the sink is not called otherwise. */
K7Z_API ApiBool K7Z_ABX(ClipHandle* clip, StringSink* xmp);

/** The edge length of the 3D LUT that the camera recorded with the clip, or 0 without one. */
K7Z_API uint32_t K7Z_ACH(ClipHandle* clip);

/**
 * Loads a .cube file, looking for it beside the clip's sidecar too.
 *
 * @return A handle for ClipProcessingRecord.creativeLut, to be released with K7Z_HAC; 0 on failure.
 */
K7Z_API uint64_t K7Z_ACI(ClipHandle* clip, const char* path);

/** Whether full- and half-size decodes use the clip's extended highlights. 0 for a clip without them. */
K7Z_API ApiBool K7Z_ADD(ClipHandle* clip);

/** Switches that on or off, by the low byte of `on`. @return 1 if the clip has extended highlights. */
K7Z_API ApiBool K7Z_ADE(ClipHandle* clip, int32_t on);

/** A sensor site that the user has marked as defective. */
typedef struct PixelFixRecord {
  int32_t kind; /**< 1. Records of other kinds, and those outside the image, are dropped. */
  int16_t x;    /**< At full size. */
  int16_t y;
} PixelFixRecord;
K7Z_ASSERT_SIZE(PixelFixRecord, 8);

/**
 * Extended features only. Sets or gets the sites that full- and half-size decodes repair, beside those of the camera's
 * own pixel map. Handles opened on the same clip afterwards start with the points that were set.
 *
 * To set (`set` non-zero): `*enabled` non-zero makes the `*count` points the user's list; 0 removes the list.
 * To get: with null `points`, `*enabled` and `*count` receive whether there is a list and its length; call again with
 * that count and room for it.
 *
 * @return STATUS_OK; STATUS_INVALID_PARAMETER for a missing or empty list, or a count that does not match;
 *         STATUS_INTERNAL_ERROR without extended features.
 */
K7Z_API ApiStatus K7Z_ADA(ClipHandle* clip, uint8_t* enabled, int32_t* count, PixelFixRecord* points, int32_t set);

#endif
