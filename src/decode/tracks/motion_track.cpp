/*
 * Presents the motion-sensor records of a track's items as one continuous run. The constructor
 * settles on a track, its record layout and the total count; motionSamples then walks the items
 * from the start, skipping and decoding by the number of records that each item's size allows. A
 * total of 0 stands for no usable track.
 */
#include "decode/tracks/motion_track.h"

#include <algorithm>
#include <vector>

#include "container/format/k7z_format.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr size_t kShortRecordSize = 16;  // Six values, then a 32-bit time.
constexpr size_t kLongRecordSize = 20;   // A 64-bit time, then six values.
constexpr float kValueDivisors[6] = {1000, 1000, 1000, 100, 100, 100};

}  // namespace

MotionTrack::MotionTrack(ClipReader& reader) : reader_(reader) {
  for (size_t track = 0; track < reader.trackCount(); ++track)
    if (reader.trackKind(track) == kMotionTrack && adopt(track)) return;
}

bool MotionTrack::adopt(size_t track) {
  if (reader_.trackTypeCode(track) == fourCC("ZAV ")) {
    // Before indexes stated the size of the inner header, it always filled the item's first page.
    const uint32_t innerHeaderSize = reader_.info().recording.trackItemSize[track];
    headSize_ = innerHeaderSize == 0 ? kAtomAlignment : kFixedHeadSize + innerHeaderSize;
    recordSize_ = kLongRecordSize;
  } else if (reader_.trackTypeCode(track) == fourCC("ZAVI")) {
    headSize_ = kFixedHeadSize;
    recordSize_ = kShortRecordSize;
  } else {
    return false;
  }
  track_ = track;
  // Counting needs the head and record sizes set above. A track without records leaves the total
  // at 0, so the next candidate's sum starts afresh.
  for (uint64_t item = 0; item < reader_.trackItemCount(track); ++item) recordCount_ += recordsInItem(item);
  return recordCount_ > 0;
}

uint64_t MotionTrack::recordsInItem(uint64_t item) const {
  const uint64_t size = reader_.trackItemSize(track_, item);
  // With a 4096-byte head and 20-byte records, a size of 4200 gives 104 / 20 = 5 records; the odd
  // 4 bytes are ignored.
  return size > headSize_ ? (size - headSize_) / recordSize_ : 0;
}

MotionSample MotionTrack::readRecord(ByteBuffer& in) const {
  MotionSample sample{};
  // Each read advances the buffer, so the time must be taken on the side where the layout has it.
  if (recordSize_ == kLongRecordSize) sample.time = in.readUInt64();
  for (size_t i = 0; i < std::size(kValueDivisors); ++i)
    sample.values[i] = static_cast<float>(in.readInt16()) / kValueDivisors[i];
  if (recordSize_ == kShortRecordSize) sample.time = in.readUInt32();
  return sample;
}

bool MotionTrack::motionSamples(MotionSample* out, uint64_t first, uint64_t count) const {
  if (!out || recordCount_ == 0 || !fitsWithin(first, count, recordCount_)) return false;
  uint64_t remaining = count == 0 ? recordCount_ - first : count;

  std::vector<uint8_t> scratch(reader_.files().maxTrackItemSize());
  for (uint64_t item = 0; remaining > 0 && item < reader_.trackItemCount(track_); ++item) {
    const uint64_t held = recordsInItem(item);
    // With two items of 10 records and `first` at 12, the first item is passed over whole and
    // leaves `first` at 2; the second skips 2 and is read from there.
    const uint64_t skipped = std::min(first, held);
    const uint64_t taken = std::min(remaining, held - skipped);
    first -= skipped;
    if (taken == 0) continue;

    ByteBuffer in = ByteBuffer::wrap(scratch.data(), reader_.readTrackItem(track_, item, scratch));
    // The counts come from the item's stated size, so the bytes actually read are checked before
    // decoding.
    if (in.length() / recordSize_ < skipped + taken) return false;
    in.skip(skipped * recordSize_);
    out = std::generate_n(out, taken, [&] { return readRecord(in); });
    remaining -= taken;
  }
  return remaining == 0;
}

}  // namespace k7z
