/*
 * Reads the file type, the movie and its tracks, and looks up tracks and their fragment defaults.
 * MoovBox builds the children that its finders later search, so these find nothing before it has
 * been parsed. A track takes its kind from its media information box once its children are read.
 */
#include "movie/boxes/movie_boxes.h"

#include "movie/boxes/fragment_boxes.h"
#include "movie/boxes/user_data_boxes.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr BoxClass kMoovChildren[] = {
    {fourCC("mvhd"), makeBox<MvhdBox>}, {fourCC("trak"), makeBox<TrakBox>},    {fourCC("mvex"), makeBox<MvexBox>},
    {fourCC("udta"), makeBox<UdtaBox>}, {fourCC("free"), makeBox<SkippedBox>}, {fourCC("skip"), makeBox<SkippedBox>},
};

constexpr BoxClass kTrakChildren[] = {
    {fourCC("tkhd"), makeBox<TkhdBox>},
    {fourCC("edts"), makeBox<EdtsBox>},
    {fourCC("mdia"), makeBox<MdiaBox>},
};

}  // namespace

void FtypBox::readPayload(BoxReader& in) {
  majorBrand = in.readU32();
  minorVersion = in.readU32();
  // A damaged size must not turn a whole recording into brands.
  constexpr uint64_t kMaxBrands = 1024;
  while (in.remaining() >= 4 && compatibleBrands.size() < kMaxBrands) compatibleBrands.push_back(in.readU32());
}

void MvhdBox::readFields(BoxReader& in) {
  // readMediaTimes takes the widths from the version; all fields after it have the same size in
  // both versions.
  times = readMediaTimes(in, version);
  rate = in.readU32();
  volume = in.readU16();
  in.skip(10);
  matrix = in.readArray<uint32_t, 9>();
  in.skip(24);
  nextTrackId = in.readU32();
}

void TkhdBox::readFields(BoxReader& in) {
  const bool wide = version == 1;
  creationTime = in.readU32Or64(wide);
  modificationTime = in.readU32Or64(wide);
  trackId = in.readU32();
  // These reserved bytes part the track ID from the duration, so readMediaTimes does not fit this
  // box.
  in.skip(4);
  duration = in.readU32Or64(wide);
  in.skip(8);
  layer = in.read<int16_t>();
  alternateGroup = in.read<int16_t>();
  volume = in.readU16();
  in.skip(2);
  matrix = in.readArray<uint32_t, 9>();
  // Fixed point, 16.16: 0x07800000 becomes 1920.0. The division is in double, so the fraction
  // survives.
  width = in.readU32() / 65536.0;
  height = in.readU32() / 65536.0;
}

void TrakBox::readPayload(BoxReader& in) {
  // Unlike the movie, a track fails as a whole on a damaged child.
  readChildren(in, {.classes = kTrakChildren, .onDamage = OnDamagedChild::kFail});
  // If mdia or minf is missing, kind stays MEDIA_KIND_NONE.
  if (const MinfBox* minf = findPath<MdiaBox, MinfBox>()) kind = minf->kind;
}

// Answers the first match, so further tracks of the same kind are not reached. Null if there is
// none.
const TrakBox* MoovBox::findTrackByKind(MediaKind kind) const {
  for (const TrakBox* track : findChildren<TrakBox>()) {
    if (track->kind == kind) return track;
  }
  return nullptr;
}

const TrakBox* MoovBox::findTrackById(uint32_t trackId) const {
  for (const TrakBox* track : findChildren<TrakBox>()) {
    // A damaged track may be kept without its header; it is then passed over.
    const TkhdBox* tkhd = track->findChild<TkhdBox>();
    if (tkhd && tkhd->trackId == trackId) return track;
  }
  return nullptr;
}

// Searches every mvex box. Null is a usual answer for a movie without fragments, and
// TfhdBox::sampleDefaults accepts it.
const TrexBox* MoovBox::findTrex(uint32_t trackId) const {
  for (const MvexBox* mvex : findChildren<MvexBox>()) {
    for (const TrexBox* trex : mvex->findChildren<TrexBox>()) {
      if (trex->trackId == trackId) return trex;
    }
  }
  return nullptr;
}

void MoovBox::readPayload(BoxReader& in) {
  readChildren(in, {.classes = kMoovChildren, .onDamage = OnDamagedChild::kKeepAndGoOn});
}

}  // namespace k7z
