// A media data box, and where the samples lie in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "movie/boxes/box.h"
#include "movie/boxes/media_boxes.h"
#include "movie/boxes/mmt_boxes.h"

namespace k7z {

enum SampleKind : uint32_t {
  SAMPLE_KIND_SOUND = 0,
  SAMPLE_KIND_VIDEO = 1,
  SAMPLE_KIND_HINT = 4,  // This and the next only in fragments.
  SAMPLE_KIND_MMT_HINT = 5,
  SAMPLE_KIND_OTHER = 6,
};

constexpr SampleKind sampleKindOf(MediaKind kind) {
  if (kind == MEDIA_KIND_VIDEO) return SAMPLE_KIND_VIDEO;
  return kind == MEDIA_KIND_SOUND ? SAMPLE_KIND_SOUND : SAMPLE_KIND_OTHER;
}

// Lies wholly inside the file.
struct MdatSample {
  uint64_t offset;
  uint32_t size;
  SampleKind kind;
};

// Samples of one track that follow each other in the file.
struct MdatChunk {
  uint32_t trackId;
  MediaKind trackKind;
  uint64_t offset;
  uint64_t byteSize = 0;  // Only for sound of one sample size, which is too fine to list sample by sample.
  std::vector<MdatSample> samples = {};
  std::vector<MmtHintSample> mmtHints = {};  // One for each sample of an MMT hint track.
};

class MdatBox : public SkippedBox {
 public:
  bool paired = false;            // With the one movie or fragment whose samples it holds.
  std::vector<MdatChunk> chunks;  // Track after track.
};

// How many more tracks, chunks and samples the indexes of a file may visit. A few bytes of tables can describe
// billions of samples that all lie inside the file, whereas each real one takes up a byte of it at least.
class IndexBudget {
 public:
  explicit IndexBudget(uint64_t fileLength) : left_(std::min(fileLength, kMost)) {}

  bool spend(uint64_t steps = 1) {
    const bool affordable = steps <= left_;
    left_ = affordable ? left_ - steps : 0;
    return affordable;
  }

 private:
  static constexpr uint64_t kMost = 1 << 24;  // Over two hours at 1000 frames a second, each in a chunk of its own.
  uint64_t left_;
};

}  // namespace k7z
