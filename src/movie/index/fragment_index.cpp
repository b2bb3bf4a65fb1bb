/*
 * Lays out a fragment's runs as chunks of one media data box. Each track fragment is matched with
 * its track in the movie, runContext settles the defaults and the sample kind once for all its
 * runs, and addSamples walks a run, adding up sizes to find each sample's offset. MMT hint samples
 * are also parsed from the file on the way.
 */
#include "movie/index/fragment_index.h"

#include <algorithm>
#include <utility>

#include "movie/boxes/fragment_boxes.h"
#include "movie/boxes/movie_boxes.h"
#include "movie/boxes/sample_entries.h"
#include "movie/boxes/sample_tables.h"
#include "movie/index/mdat_box.h"

namespace k7z {
namespace {

// What the runs of one track fragment have in common.
struct RunContext {
  FragmentSample defaults;
  SampleKind sampleKind;
  const MmtHintSampleEntry* mmtEntry;  // Null unless the kind is SAMPLE_KIND_MMT_HINT.
};

RunContext runContext(const TrakBox& track, const FragmentSample& defaults) {
  if (track.kind != MEDIA_KIND_HINT) return {defaults, sampleKindOf(track.kind), nullptr};
  const StsdBox* stsd = track.findTable<StsdBox>();
  // A null from hintSampleEntry passes through dynamic_cast as null, so a track without a hint
  // entry gets the plain hint kind, as one with an rtp entry does.
  const auto* mmtEntry = stsd ? dynamic_cast<const MmtHintSampleEntry*>(stsd->hintSampleEntry()) : nullptr;
  return {defaults, mmtEntry ? SAMPLE_KIND_MMT_HINT : SAMPLE_KIND_HINT, mmtEntry};
}

// The run ends early at a sample that passes `dataEnd`, or at a damaged hint sample.
void addSamples(MdatChunk& chunk, const TrunBox& trun, const RunContext& context, uint64_t dataEnd,
                WindowedFileSource& file, IndexBudget& budget) {
  uint64_t offset = chunk.offset;
  for (uint32_t i = 0; i < trun.sampleCount; ++i) {
    const uint32_t size = trun.sample(i, context.defaults).size;
    // The difference cannot wrap: the caller skips runs that start behind dataEnd, and this check
    // comes before each addition. It also keeps the seek below inside the file.
    if (size > dataEnd - offset || !budget.spend()) return;
    if (context.mmtEntry) {
      file.seek(offset);
      auto hint = parseMmtHintSample({file, offset + size}, context.mmtEntry->isTimed);
      if (!hint) return;
      chunk.mmtHints.push_back(std::move(*hint));
    }
    chunk.samples.push_back({offset, size, context.sampleKind});
    offset += size;
  }
}

}  // namespace

bool buildFragmentChunkIndex(MdatBox& mdat, const MoofBox& moof, const MoovBox* moov, WindowedFileSource& file,
                             IndexBudget& budget) {
  if (mdat.paired) return false;
  if (!budget.spend(moof.children.size())) return true;
  const uint64_t dataEnd = std::min(mdat.end(), file.fileLength());
  const auto trafs = moof.findChildren<TrafBox>();
  for (const TrafBox* traf : trafs) {
    if (!moov || !budget.spend(traf->children.size() + moov->children.size())) break;
    const TfhdBox* tfhd = traf->findChild<TfhdBox>();
    if (!tfhd) continue;
    const TrakBox* track = moov->findTrackById(tfhd->trackId);
    if (!track) return false;

    const RunContext context = runContext(*track, tfhd->sampleDefaults(moov->findTrex(tfhd->trackId)));
    for (const TrunBox* trun : traf->findChildren<TrunBox>()) {
      // Without a base offset the run counts from the start of the moof box: 1000 and a data
      // offset of 108 give 1108.
      const uint64_t offset = tfhd->baseDataOffset.value_or(moof.offset) + trun->dataOffset;
      if (offset < mdat.payloadOffset() || offset > dataEnd) continue;
      mdat.chunks.push_back({tfhd->trackId, track->kind, offset});
      addSamples(mdat.chunks.back(), *trun, context, dataEnd, file, budget);
    }
  }
  // Does not depend on what was listed: the box is also taken if the loop broke off for want of a
  // movie or budget, or if no run started inside it.
  mdat.paired = !trafs.empty();
  return true;
}

}  // namespace k7z
