/*
 * Collects what a movie box says about the clip, first from its video, sound and timecode tracks,
 * then from the camera tags in its user data. Only the video track can make this fail; whatever
 * else is absent leaves its fields as they were. Camera tags go through a table that pairs a tag
 * with a function for one header field. That function checks the type of the value, so a tag
 * holding another type changes nothing.
 */
#include "movie/qrix/mov_clip_header.h"

#include <type_traits>
#include <variant>

#include "movie/boxes/movie_boxes.h"
#include "movie/boxes/sample_tables.h"
#include "movie/boxes/user_data_boxes.h"

namespace k7z {
namespace {

using Header = MovClipHeader;

// Applying the member pointer to an rvalue gives an rvalue reference, which is stripped here to
// get the plain type that `get_if` needs.
template <auto kField>
using FieldType = std::remove_reference_t<decltype(std::declval<Header>().*kField)>;

// For fields that take the value whole, such as text and lists.
template <auto kField>
void takeAll(const PctgValue& value, Header& header) {
  if (const auto* all = std::get_if<FieldType<kField>>(&value)) header.*kField = *all;
}

// For single numbers, which arrive as lists. An empty list leaves the field alone.
template <auto kField>
void takeFirst(const PctgValue& value, Header& header) {
  const auto* all = std::get_if<std::vector<FieldType<kField>>>(&value);
  if (all && !all->empty()) header.*kField = all->front();
}

void takeCalibrationPoints(const PctgValue& value, Header& header) {
  takeAll<&Header::calibrationPoints>(value, header);
  // The gains are later divided out by `applyColorProfile`, which relies on these zero
  // denominators being gone.
  std::erase_if(header.calibrationPoints, [](const CalibrationRecord& point) {
    return point.temperature == 0 || point.redGain.denominator == 0 || point.blueGain.denominator == 0;
  });
}

struct HeaderTag {
  uint16_t group;
  uint16_t tag;
  void (*take)(const PctgValue& value, Header& header);
};

// A new tag needs just a row here. The field's type, or a vector of it for `takeFirst`, must be
// one of the alternatives of PctgValue, or the row does not compile.
constexpr HeaderTag kHeaderTags[] = {
    {0x0000, 0x0002, takeAll<&Header::cameraModel>},
    {0x0000, 0x0003, takeAll<&Header::firmwareVersion>},
    {0x0000, 0x0011, takeAll<&Header::recordedDateTime>},
    {0x0000, 0x0016, takeFirst<&Header::frameRate>},
    {0x0000, 0x0017, takeFirst<&Header::recordFrameRate>},
    {0x0000, 0x0022, takeFirst<&Header::width>},
    {0x0000, 0x0023, takeFirst<&Header::height>},
    {0x0000, 0x1017, takeFirst<&Header::whiteBalanceKelvin>},
    {0x0000, 0x1018, takeCalibrationPoints},
    {0x0000, 0x101E, takeAll<&Header::channelValues>},
    {0x0000, 0x523D, takeAll<&Header::embeddedHeaderTags>},
    {0x0110, 0x829A, takeFirst<&Header::exposureTime>},
    {0x0110, 0x8822, takeFirst<&Header::exposureProgram>},
    {0x0110, 0x920A, takeFirst<&Header::focalLength>},
    {0x0110, 0xA431, takeAll<&Header::bodySerialNumber>},
    {0x0110, 0xA433, takeAll<&Header::lensMake>},
    {0x0110, 0xA434, takeAll<&Header::lensModel>},
    {0x0110, 0xA435, takeAll<&Header::lensSerialNumber>},
    {0x0200, 0x0005, takeAll<&Header::whiteBalanceText>},
    {0x0200, 0x003F, takeAll<&Header::whiteBalanceAdjust>},
};

bool readVideoTrack(const TrakBox& track, Header& header) {
  const TkhdBox* tkhd = track.findChild<TkhdBox>();
  const MdhdBox* mdhd = track.findPath<MdiaBox, MdhdBox>();
  const StsdBox* stsd = track.findTable<StsdBox>();
  const StszBox* stsz = track.findTable<StszBox>();
  const SampleEntry* entry = stsd ? stsd->frameSampleEntry() : nullptr;
  // Checked before the first assignment, so a track that fails leaves the header unchanged.
  if (!tkhd || !mdhd || !stsz || !entry) return false;
  header.codec = entry->type;
  header.videoSampleCount = stsz->sampleCount;
  header.videoTimescale = mdhd->times.timescale;
  header.trackWidth = tkhd->width;
  header.trackHeight = tkhd->height;
  return true;
}

// The cameras always write 64-bit offsets. Sound and timecode tracks without them are not theirs.
void readSoundTrack(const TrakBox& track, Header& header) {
  const StsdBox* stsd = track.findTable<StsdBox>();
  const StszBox* stsz = track.findTable<StszBox>();
  const Co64Box* co64 = track.findTable<Co64Box>();
  // The counts then stay as they were, zero in a fresh header, which `usableAudioFormat` takes as
  // no sound.
  if (!stsd || !stsz || !co64) return;
  if (const PcmSampleEntry* entry = stsd->lpcmEntry()) header.audio = entry->format;
  header.audioSampleCount = stsz->sampleCount;
  header.audioChunkCount = co64->offsets.size();
}

void readTimecodeTrack(const TrakBox& track, Header& header) {
  const StsdBox* stsd = track.findTable<StsdBox>();
  const Co64Box* co64 = track.findTable<Co64Box>();
  if (!stsd || !co64) return;
  if (const TimecodeSampleEntry* entry = stsd->tmcdEntry()) header.timecode = entry->format;
  // An offset of 0 stands for no sample, which is what `hasTimecodeSample` tests.
  if (!co64->offsets.empty()) header.timecodeSampleOffset = co64->offsets.front();
}

void readUserData(const MoovBox& moov, Header& header) {
  const PcdtBox* pcdt = moov.findPath<UdtaBox, PcdtBox>();
  const PctgBox* pctg = pcdt ? pcdt->findChild<PctgBox>() : nullptr;
  if (!pctg) return;
  header.clipDigest = pcdt->digest;
  // Entries are applied in their stored order, so the last of several with the same group and tag
  // wins.
  for (const PctgEntry& entry : pctg->entries) {
    for (const HeaderTag& row : kHeaderTags) {
      if (row.group == entry.group && row.tag == entry.tag) row.take(entry.value, header);
    }
  }
}

}  // namespace

bool readMovClipHeader(const MoovBox& moov, MovClipHeader& header) {
  const TrakBox* video = moov.findTrackByKind(MEDIA_KIND_VIDEO);
  // A movie box without a video track passes. If no other one supplies a frame count, it stays 0
  // and `describeVideo` rejects the clip.
  if (video && !readVideoTrack(*video, header)) return false;
  if (const TrakBox* sound = moov.findTrackByKind(MEDIA_KIND_SOUND)) readSoundTrack(*sound, header);
  if (const TrakBox* timecode = moov.findTrackByKind(MEDIA_KIND_NULL)) readTimecodeTrack(*timecode, header);
  readUserData(moov, header);
  return true;
}

}  // namespace k7z
