/*
 * Reads the boxes of fragmented movies. Container boxes pass their payload to readChildren with a
 * table of classes, and the others take their fields in file order. A sample's values come in
 * layers: TfhdBox::sampleDefaults lays the fragment's defaults over those of the track, and
 * TrunBox::sample lays a run's stored fields over the defaults it is given.
 */
#include "movie/boxes/fragment_boxes.h"

#include <bit>
#include <utility>

#include "runtime/numbers.h"

namespace k7z {
namespace {

constexpr BoxClass kMvexChildren[] = {{fourCC("mehd"), makeBox<MehdBox>}, {fourCC("trex"), makeBox<TrexBox>}};

constexpr BoxClass kMoofChildren[] = {{fourCC("mfhd"), makeBox<MfhdBox>}, {fourCC("traf"), makeBox<TrafBox>}};

constexpr BoxClass kTrafChildren[] = {
    {fourCC("tfhd"), makeBox<TfhdBox>},
    {fourCC("tfdt"), makeBox<TfdtBox>},
    {fourCC("trun"), makeBox<TrunBox>},
};

// The fields that a run may store for each sample, in file order, with the flag that announces each.
constexpr std::pair<uint32_t, uint32_t FragmentSample::*> kRunFields[] = {
    {0x100, &FragmentSample::duration},
    {0x200, &FragmentSample::size},
    {0x400, &FragmentSample::flags},
    {0x800, &FragmentSample::compositionOffset},
};

// Each flag from 0x100 to 0x800 stands for one 32-bit word per sample, so the set bits give the
// words per sample. Flags of 0x301 give 2, as 0x1 lies outside the mask.
size_t storedFieldCount(uint32_t runFlags) { return std::popcount(runFlags & 0xF00); }

}  // namespace

void MehdBox::readFields(BoxReader& in) { fragmentDuration = in.readU32Or64(version == 1); }

void TrexBox::readFields(BoxReader& in) {
  trackId = in.readU32();
  sampleDescriptionIndex = in.readU32();
  // A braced list is evaluated from left to right, so the reads follow the file order.
  // compositionOffset is not part of this box and stays 0.
  defaults = {.duration = in.readU32(), .size = in.readU32(), .flags = in.readU32()};
}

void MvexBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kMvexChildren}); }

void MfhdBox::readFields(BoxReader& in) { sequenceNumber = in.readU32(); }

FragmentSample TfhdBox::sampleDefaults(const TrexBox* trex) const {
  const FragmentSample ofTrack = trex ? trex->defaults : FragmentSample{};
  // compositionOffset is left at 0 here; only a run can supply it.
  return {.duration = defaultDuration.value_or(ofTrack.duration),
          .size = defaultSize.value_or(ofTrack.size),
          .flags = defaultFlags.value_or(ofTrack.flags)};
}

void TfhdBox::readFields(BoxReader& in) {
  trackId = in.readU32();
  // A field whose flag is clear takes no room in the file, so these tests must keep the order of
  // the fields.
  if (flags & 0x01) baseDataOffset = in.readU64();
  if (flags & 0x02) sampleDescriptionIndex = in.readU32();
  if (flags & 0x08) defaultDuration = in.readU32();
  if (flags & 0x10) defaultSize = in.readU32();
  if (flags & 0x20) defaultFlags = in.readU32();
}

void TfdtBox::readFields(BoxReader& in) { baseMediaDecodeTime = in.readU32Or64(version == 1); }

FragmentSample TrunBox::sample(uint32_t index, const FragmentSample& defaults) const {
  FragmentSample result = defaults;
  // All samples of a run store the same fields, so a sample's words start at a multiple of their
  // count. With flags 0xA00, sample 3 has its size in word 6 and its composition offset in word 7.
  size_t next = index * storedFieldCount(flags);
  for (const auto& [flag, field] : kRunFields) {
    if (flags & flag) result.*field = storedFields_[next++];
  }
  return result;
}

void TrunBox::readFields(BoxReader& in) {
  sampleCount = in.readU32();
  if (flags & 0x1) dataOffset = in.read<int32_t>();
  if (flags & 0x4) firstSampleFlags = in.readU32();
  // A run without per-sample fields asks for zero entries, however large sampleCount is.
  storedFields_ = in.readEntries(sampleCount * storedFieldCount(flags), 4, [&] { return in.readU32(); });
}

void TrafBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kTrafChildren}); }

void MoofBox::readPayload(BoxReader& in) { readChildren(in, {.classes = kMoofChildren}); }

void SidxBox::readFields(BoxReader& in) {
  referenceId = in.readU32();
  timescale = in.readU32();
  earliestPresentationTime = in.readU32Or64(version != 0);
  firstOffset = in.readU32Or64(version != 0);
  in.skip(2);
  references = in.readEntries(in.readU16(), 12, [&] {
    // The first word packs the type into bit 31 above a 31-bit size. The third holds a flag, three
    // bits of type and 28 bits of time: 0x90000000 gives startsWithSap true, sapType 1 and
    // sapDeltaTime 0.
    const auto [target, duration, sap] = in.readArray<uint32_t, 3>();
    return Reference{.referenceType = static_cast<uint8_t>(target >> 31),
                     .referencedSize = target & 0x7FFFFFFF,
                     .subsegmentDuration = duration,
                     .startsWithSap = sap >> 31 != 0,
                     .sapType = static_cast<uint8_t>(sap >> 28 & 7),
                     .sapDeltaTime = sap & 0x0FFFFFFF};
  });
}

}  // namespace k7z
