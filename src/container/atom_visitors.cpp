/*
 * Carries what the container's atoms hold over into the clip's metadata. Header fields are copied
 * into the clip info, with the frame rate and codec kind worked out on the way, audio properties
 * go to the metadata store, and raw track data is cut into markers or text records. The two track
 * visitors return a bool that tells whether the data was taken.
 */
#include "container/atom_visitors.h"

#include "container/format/audio_header_atom.h"
#include "container/format/clip_header_atom.h"
#include "container/media_file.h"
#include "metadata/clip_info.h"
#include "metadata/external_text.h"
#include "metadata/metadata_store.h"

namespace k7z {

void HeaderInfoVisitor::visitClipHeader(const ClipHeaderAtom& header) const {
  info.headerVersion = header.version();
  info.cameraModelId = header.headerKind;
  info.firmwareBuild = header.firmwareBuild;
  info.alignmentExponent = header.alignmentExponent;
  // Zero means that the header gives no size, so the value already in `info` stays.
  if (header.frameHeaderReadSize != 0) info.frameHeaderReadSize = header.frameHeaderReadSize;
  info.recordMode = header.recordMode;
  info.pixelMapPresent = header.pixelMapPresent;
  info.look.exposureMode = header.exposureMode();
  info.audioChannelCount = header.audioChannelCount;
  info.audioFlagA = header.audioFlagHigh;
  info.audioFlagB = header.audioFlagLow;

  ClipRecordingInfo& recording = info.recording;
  recording.headerWord = header.headerWord;
  recording.clipUuid = header.clipId;
  recording.fileName = header.fileName;
  recording.width = header.width;
  recording.height = header.height;
  recording.frameRateNumerator = header.frameRateNumerator;
  recording.frameRateDenominator = header.frameRateDenominator;
  // The cast comes before the division, so 24000 over 1001 gives 23.976 and not 23.
  recording.frameRate = static_cast<float>(header.frameRateNumerator) / header.frameRateDenominator;
  // The codec kind is not stored as such; it follows from the header version and the video flags
  // together.
  recording.codecKind = codecKindForHeader(header.version(), header.videoFlags);
  recording.cameraPositionLetter = header.cameraPositionLetter;
  recording.headerFlagByte = header.headerFlagByte;
  recording.stereoKind = header.stereoCode;
  recording.idBytes = header.idBytes;
  recording.extraTrackCount = header.trackCount;
  recording.trackValueA = header.trackTypes;
  recording.trackValueB = header.trackCodes;
}

void AudioFormatVisitor::visitAudioHeader(const AudioHeaderAtom& header) const {
  // The format is fixed at 24-bit integer, whatever sample size the header gives.
  store.setInt("audio_format", AUDIO_FORMAT_INT24);
  // The names cross over: channel_mask comes from channelBits, while the header's channelMask goes
  // to audioChannelFlags below.
  store.setInt("channel_mask", header.channelBits);
  store.setInt("sample_size", header.sampleSize);
  store.setInt("samplerate", header.sampleRate);
  info.audioChannelFlags = header.channelMask;
}

bool TrackRecordVisitor::visitTrackData(std::span<const uint8_t> data) const {
  constexpr size_t kRecordSize = 16;
  // Stops at an incomplete record: 40 bytes give two markers, and the last 8 are ignored. Markers
  // are appended to those already there.
  for (ByteBuffer in = ByteBuffer::wrap(data); in.remaining() >= kRecordSize;) {
    ClipMarker& marker = markers.emplace_back();
    // The fields must be read in this order. The integers take 8, 1 and 4 bytes of the 16, which
    // leaves 3 for the timecode.
    marker.frame = in.readUInt64();
    marker.groupAndKind = in.readUInt8();
    in.readBytes(marker.timecode);
    marker.value = in.readUInt32();
  }
  // True for data too short for a single record as well; just an empty track gives false.
  return !data.empty();
}

bool StringTableVisitor::visitTrackData(std::span<const uint8_t> data) const {
  std::vector<std::string> records = compactExternalTextRecords(data);
  // Returns before the assignment, so texts from an earlier track survive one without records.
  if (records.empty()) return false;
  texts = std::move(records);
  return true;
}

}  // namespace k7z
