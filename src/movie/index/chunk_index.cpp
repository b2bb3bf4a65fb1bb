/*
 * Turns a movie's sample tables into chunks with file offsets, for one media data box. The runs
 * tell how many samples a chunk has, and the offset table where it starts. Sound of one sample
 * size goes through addSoundChunks, which records a byte count for each chunk; other tracks go
 * through addSamples, which lists the samples singly. A sample that passes the end of the file, or
 * a spent budget, cuts the index short without making it fail.
 */
#include "movie/index/chunk_index.h"

#include <algorithm>
#include <span>
#include <vector>

#include "movie/boxes/movie_boxes.h"
#include "movie/boxes/sample_tables.h"
#include "movie/index/mdat_box.h"

namespace k7z {
namespace {

struct Track {
  uint32_t id;
  MediaKind kind;
  const StszBox& sizes;
  std::span<const StscBox::Run> runs;  // Not empty.
  std::span<const uint64_t> offsets;
};

// Tells the samples in each chunk in turn. The first run starts at the first chunk whatever it says.
class RunWalk {
 public:
  explicit RunWalk(std::span<const StscBox::Run> runs) : runs_(runs) {}

  // Looks one run ahead: runs that start at chunks 1 and 3 with 10 and 4 samples give 10, 10, 4, 4
  // and so on. If the next run's first chunk is never met, the present run stays in force. Counts
  // from 0x80000000 up are negative as int32_t and give 0.
  uint32_t next() {
    const auto samples = static_cast<int32_t>(runs_[0].samplesPerChunk);
    if (runs_.size() > 1 && runs_[1].firstChunk == ++chunk_) runs_ = runs_.subspan(1);
    return std::max(samples, 0);
  }

 private:
  std::span<const StscBox::Run> runs_;
  uint64_t chunk_ = 1;
};

// A chunk of sound is as long as the last run that starts at or before it says, also where the runs are out of order.
std::vector<uint32_t> soundSamplesPerChunk(const Track& track) {
  std::vector<uint32_t> samples(track.offsets.size());
  size_t firstFilled = samples.size();
  // Fills from the back, and firstFilled only falls: with 5 chunks and runs at 1 and 3, the last
  // run fills indexes 4 to 2, the first run 1 and 0. Chunks before the start of every run keep 0.
  for (auto run = track.runs.rbegin(); run != track.runs.rend(); ++run) {
    const size_t first = std::max(run->firstChunk, 1u) - 1;
    while (firstFilled > first) samples[--firstFilled] = run->samplesPerChunk;
  }
  return samples;
}

class MovieIndexer {
 public:
  MovieIndexer(MdatBox& mdat, uint64_t fileLength, IndexBudget& budget)
      : mdat_(mdat), fileLength_(fileLength), budget_(budget) {}

  // False for sound of one sample size that has no runs. Other incomplete tracks are passed over.
  bool addTrack(const TrakBox& trak) {
    const TkhdBox* tkhd = trak.findChild<TkhdBox>();
    const StszBox* stsz = trak.findTable<StszBox>();
    if (!tkhd || !stsz) return true;

    const Track track{tkhd->trackId, trak.kind, *stsz, trak.stbl()->sampleToChunk(), trak.stbl()->chunkOffsets()};
    const bool uniformSound = track.kind == MEDIA_KIND_SOUND && stsz->uniformSize != 0;
    // RunWalk reads runs_[0] without a check, so a track without runs must not get past here.
    if (track.runs.empty()) return !uniformSound;
    if (!budget_.spend(track.offsets.size())) return true;
    if (uniformSound) {
      addSoundChunks(track);
    } else {
      addSamples(track);
    }
    return true;
  }

 private:
  bool holds(uint64_t offset) const {
    // Nothing beyond the file's length passes, so `fileLength_ - offset` cannot wrap in the
    // callers; at the length itself it is 0.
    return offset >= mdat_.offset && offset < std::min(mdat_.end(), fileLength_ + 1);
  }

  void addSamples(const Track& track) {
    RunWalk runs(track.runs);
    uint64_t first = 0;
    for (const uint64_t offset : track.offsets) {
      if (first >= track.sizes.sampleCount) return;
      const uint64_t last = std::min<uint64_t>(first + runs.next(), track.sizes.sampleCount);
      if (holds(offset) && !addChunk(track, offset, first, last)) return;
      // Moves on also after a chunk outside the box, since sample numbers run through all chunks
      // of the track.
      first = last;
    }
  }

  // False if the track ends here.
  bool addChunk(const Track& track, uint64_t offset, uint64_t firstSample, uint64_t endSample) {
    mdat_.chunks.push_back({track.id, track.kind, offset});
    for (uint64_t i = firstSample; i < endSample; ++i) {
      const uint32_t size = track.sizes.sampleSize(i);
      if (size > fileLength_ - offset || !budget_.spend()) return false;
      mdat_.chunks.back().samples.push_back({offset, size, sampleKindOf(track.kind)});
      mdat_.paired = true;
      offset += size;
    }
    return true;
  }

  void addSoundChunks(const Track& track) {
    const uint32_t sampleSize = track.sizes.uniformSize;
    const std::vector<uint32_t> samplesPerChunk = soundSamplesPerChunk(track);
    for (size_t i = 0; i < track.offsets.size(); ++i) {
      const uint64_t offset = track.offsets[i];
      if (!holds(offset)) continue;
      // Only whole samples that fit in the file count: with 100 bytes left and 4-byte samples, a
      // chunk of 50 is cut to 25, and the track ends there. The size is not 0, as addTrack sends
      // only uniform sizes here.
      const uint64_t samples = std::min<uint64_t>(samplesPerChunk[i], (fileLength_ - offset) / sampleSize);
      mdat_.chunks.push_back({track.id, track.kind, offset, samples * sampleSize});
      if (samples > 0) mdat_.paired = true;
      if (samples < samplesPerChunk[i]) return;
    }
  }

  MdatBox& mdat_;
  uint64_t fileLength_;
  IndexBudget& budget_;
};

}  // namespace

bool buildMovieChunkIndex(MdatBox& mdat, const MoovBox& moov, uint64_t fileLength, IndexBudget& budget) {
  if (mdat.paired) return false;
  if (!budget.spend(moov.children.size())) return true;
  MovieIndexer indexer(mdat, fileLength, budget);
  return std::ranges::all_of(moov.findChildren<TrakBox>(),
                             [&](const TrakBox* trak) { return indexer.addTrack(*trak); });
}

}  // namespace k7z
