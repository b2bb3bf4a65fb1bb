/*
 * Lets hosts set a white balance from a point in a frame and match colors between clips. Arguments
 * are checked before any clip is touched, and the color match functions depend on the extended
 * features.
 */
#include <k7z/color_tools.h>

#include "decode/color/color_match.h"
#include "decode/color/white_balance.h"
#include "frame/clip_access.h"
#include "runtime/feature_flags.h"

using namespace k7z;

ApiStatus K7Z_AAS(ClipHandle* handle, ClipProcessingRecord* record, uint64_t frame, float x, float y) {
  if (!isValid(record)) return STATUS_BAD_RECORD_HEADER;
  return clipStatus(handle, [&](LoadedClip& clip) { return whiteBalanceAtPoint(clip, {frame, x, y}, *record); });
}

ApiStatus K7Z_SAG(const ColorMatchPick* picks, uint64_t count, int32_t reference) {
  if (!hasExtendedFeatures()) return STATUS_INTERNAL_ERROR;
  if (!picks) return STATUS_INVALID_PARAMETER;
  // Exactly INT32_MAX picks still pass. Null `picks` have been refused by now, even with a count
  // of 0.
  if (count > INT32_MAX) return STATUS_OUT_OF_RANGE;
  return guardedStatus(STATUS_INTERNAL_ERROR, [&] { return matchClipColors({picks, count}, reference); });
}

// Does nothing, and reports nothing, if the extended features are off.
void K7Z_ACY(ClipHandle* handle, int32_t on) {
  if (hasExtendedFeatures()) useClip(handle, [&](LoadedClip& clip) { switchColorMatch(clip, on != 0); });
}

ApiBool K7Z_ACZ(ClipHandle* handle, ColorMatchRecord* record, int32_t direction) {
  return hasExtendedFeatures() && record && askClip(handle, [&](LoadedClip& clip) {
           // Each direction other than COLOR_MATCH_EXPORT imports.
           return direction == COLOR_MATCH_EXPORT ? exportColorMatch(clip, *record) : importColorMatch(clip, *record);
         });
}
