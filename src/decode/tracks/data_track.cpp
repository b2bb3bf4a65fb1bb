/*
 * Picks one data track when constructed and serves its items raw or, for ET3D, also as parsed
 * texts. A read goes straight into the host's buffer, where ET3D checksums are then refreshed,
 * which can lengthen the item; trackDataSize leaves room for that. The texts are built once and
 * kept.
 */
#include "decode/tracks/data_track.h"

#include "container/atom_visitors.h"
#include "container/format/k7z_format.h"
#include "metadata/external_text.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr uint32_t kEt3d = fourCC("ET3D");

// An item no larger than the fixed head counts as empty.
bool holdsData(const ClipReader& reader, size_t track) {
  for (uint64_t item = 0; item < reader.trackItemCount(track); ++item)
    if (reader.trackItemSize(track, item) > kFixedHeadSize) return true;
  return false;
}

// A record may run on from one item into the next, so the items are joined first.
std::vector<std::string> buildEt3dItems(ClipReader& reader) {
  const std::optional<size_t> track = reader.findTrack(kDataTrack, kEt3d);
  if (!track) return {};
  std::vector<uint8_t> joined;
  std::vector<uint8_t> scratch(reader.files().maxTrackItemSize());
  for (uint64_t item = 0; item < reader.trackItemCount(*track); ++item)
    joined.insert(joined.end(), scratch.data(), scratch.data() + reader.readTrackItem(*track, item, scratch));
  std::vector<std::string> texts;
  StringTableVisitor{texts}.visitTrackData(joined);
  return texts;
}

}  // namespace

DataTrack::DataTrack(ClipReader& reader) : reader_(reader) {
  // There is no early exit, so a later match replaces an earlier one.
  for (size_t track = 0; track < reader.trackCount(); ++track)
    if (reader.trackKind(track) == kDataTrack && holdsData(reader, track)) track_ = track;
}

bool DataTrack::hasEt3dTrack() const { return trackTypeCode() == kEt3d; }

uint64_t DataTrack::trackDataSize() const {
  // A largest item of 1000 bytes gives 1024, or 2048 for ET3D.
  return roundUp<uint64_t>(reader_.files().maxTrackItemSize(), 512) * (hasEt3dTrack() ? 2 : 1);
}

ApiStatus DataTrack::readTrackData(uint64_t item, void* buffer, uint64_t* size) const {
  if (!track_) return STATUS_OUT_OF_RANGE;
  if (!buffer || !size || *size % kPageSize != 0) return STATUS_BAD_BUFFER;
  if (item >= itemCount()) return STATUS_OUT_OF_RANGE;
  if (reinterpret_cast<uintptr_t>(buffer) % kPageSize != 0) return STATUS_BAD_BUFFER;

  const MutableByteSpan out(static_cast<uint8_t*>(buffer), *size);
  const size_t length = reader_.readTrackItem(*track_, item, out);
  // A failed read leaves the host's size as it was.
  if (length == 0) return STATUS_DECODE_FAILED;
  *size = hasEt3dTrack() ? refreshExternalTextChecksums(out, length) : length;
  return STATUS_OK;
}

const std::vector<std::string>& DataTrack::et3dItems() {
  // Concurrent first callers wait for one read. If it throws, the flag stays unset and the next
  // call tries again.
  std::call_once(et3dRead_, [this] {
    if (hasEt3dTrack()) et3dItems_ = buildEt3dItems(reader_);
  });
  return et3dItems_;
}

}  // namespace k7z
