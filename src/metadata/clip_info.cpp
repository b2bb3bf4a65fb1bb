/*
 * Formats and packs small clip values: the identifier text, the stereo position letter and the
 * three timecode bytes of a marker.
 */
#include "metadata/clip_info.h"

#include "metadata/number_text.h"

namespace k7z {

std::string formatClipUuid(const ClipRecordingInfo& recording) {
  std::string text;
  for (size_t i = 0; i < recording.clipUuid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += formatHexByte(recording.clipUuid[i]);
  }
  return text;
}

char cameraPositionLetter(char letter, uint32_t stereoCode) {
  return stereoCode >= 2 && stereoCode <= 4 ? "XYZ"[stereoCode - 2] : letter;
}

void packTimecodeBits(ClipMarker& marker, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames,
                      bool colonForm) {
  // Six bits each for minutes, seconds and frames, with hours from bit 18 and the flag in bit 23.
  // 01:02:03:04 in colon form gives 04 20 C4, otherwise 84 20 C4.
  const uint32_t bits = ((hours << 18) + (minutes << 12) + (seconds << 6) + frames) | (colonForm ? 0 : 1u << 23);
  marker.timecode = {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

}  // namespace k7z
