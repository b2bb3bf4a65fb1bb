/*
 * Runs a tile decoder the way a multithreaded caller would and keeps each delivered sample for
 * comparison. decodeWholeFrame creates the decoder, attaches a KeepingSink, lets threads draw job
 * numbers from a shared counter, and asks the sink for completeness once they have joined. The
 * sink's planes and delivery counts are shared by those threads and guarded by its mutex. jobFor
 * and addMargins prepare matching jobs and pictures, and decodeMutants repeats the whole path on
 * damaged parts.
 */
#include "whole_frame_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "runtime/buffer_pool.h"
#include "support/whole_frame_part.h"

namespace k7z::test {
namespace {

class KeepingSink final : public FrameSink {
 public:
  explicit KeepingSink(const OutputJob& job) : width_(job.planeWidth), height_(job.planeHeight) {}

  void putRows(const DecodedRows& rows) override {
    const KeptSamples kept = keptSamples(rows, width_, height_);
    EXPECT_EQ(kept.count, rows.width);
    // Strips are numbered from 1, and the first and last must touch the picture's left and right
    // edges.
    EXPECT_EQ(rows.strip == 1, kept.column == 0);
    EXPECT_EQ(rows.strip == rows.strips, static_cast<size_t>(kept.column + kept.count) == width_);
    // The lock has to cover the resizing as well, because the first delivery to a slot allocates
    // the vectors that other threads write to.
    const std::lock_guard lock(mutex_);
    for (size_t slot = 0; slot < 4; ++slot) {
      if (!rows.slots[slot]) continue;
      result.planes[slot].resize(width_ * height_);
      deliveries_[slot].resize(width_ * height_);
      const size_t first = kept.row * width_ + kept.column;
      std::memcpy(&result.planes[slot][first], rows.slots[slot], 4 * static_cast<size_t>(kept.count));
      // Counting deliveries shows both gaps and repeats: a sample that never came stays at 0, and
      // one that came twice reaches 2.
      for (int i = 0; i < kept.count; ++i) ++deliveries_[slot][first + i];
    }
  }
  bool finish(const FrameDecodeOptions*) override {
    const auto once = [](int count) { return count == 1; };
    // A slot without deliveries has an empty vector and passes, so jobs with fewer than four
    // planes can finish.
    return std::ranges::all_of(deliveries_, [&](const auto& counts) { return std::ranges::all_of(counts, once); });
  }
  bool setFixedPointScale(int mode) override {
    result.fixedPointScale = mode;
    return true;
  }

  WholeFrameDecode result;

 private:
  size_t width_;
  size_t height_;
  std::mutex mutex_;
  std::array<std::vector<uint8_t>, 4> deliveries_;
};

}  // namespace

OutputJob jobFor(const CodedPicture& picture, int reduction, size_t planeCount) {
  // Planes have half the picture's size, and reductions round down: a width of 322 gives 161, and
  // after two halvings 40.
  OutputJob job{.planeWidth = picture.width / 2 >> reduction,
                .planeHeight = picture.height / 2 >> reduction,
                .planeCount = planeCount,
                .interPlaneMode = picture.interPlaneMode,
                .sampleEncoding = SampleEncoding::kSquareLaw65535};
  if (picture.codec == PictureCodec::Dct)
    job.sampleEncoding = picture.interPlaneMode != 0 ? SampleEncoding::kSquareLaw65536 : SampleEncoding::kDctCurve;
  return job;
}

std::optional<WholeFrameDecode> decodeWholeFrame(const Bytes& part, OutputJob job, int threads) {
  const Bytes exact(part.begin(), part.end());  // without spare capacity, so that a sanitizer sees any overrun
  // Idle pool blocks get a nonzero pattern, so a decoder that relies on fresh memory being zero
  // produces wrong samples.
  BufferPool::fillIdleBlocks(0x5A);
  const auto decoder = createTileDecoder(exact, job, threads);
  if (!decoder) return std::nullopt;
  KeepingSink sink(job);
  decoder->attachSink(sink);

  std::atomic<int> remaining = decoder->jobCount();
  std::atomic<bool> failed = false;
  const auto work = [&] {
    // The atomic decrement hands each number from jobCount - 1 down to 0 to one thread. Each
    // thread stops at its first negative number, and a failure doesn't stop the others.
    for (int n; (n = --remaining) >= 0;)
      if (!decoder->decodeJob(sink, job, n)) failed = true;
  };
  std::vector<std::thread> others;
  // The calling thread works too, so one thread fewer is started.
  for (int i = 1; i < threads; ++i) others.emplace_back(work);
  work();
  for (std::thread& thread : others) thread.join();
  // Completeness is checked only after this, since a failed job may rightly leave samples out.
  if (failed) return std::nullopt;

  EXPECT_TRUE(sink.finish(nullptr)) << "samples are missing or came twice";
  sink.result.sampleEncoding = job.sampleEncoding;
  return sink.result;
}

void addMargins(CodedPicture& picture, int top, int bottom, int left, int right) {
  CodedTile& tile = picture.tiles.at(0);
  // The tile stores margins at twice the plane's scale in a byte, so a margin may be at most 127.
  // Left 9 and right 7 become 18 and 14 and narrow the picture by 32, while the tile keeps its
  // size.
  tile.top = static_cast<uint8_t>(2 * top);
  tile.bottom = static_cast<uint8_t>(2 * bottom);
  tile.left = static_cast<uint8_t>(2 * left);
  tile.right = static_cast<uint8_t>(2 * right);
  picture.width -= tile.left + tile.right;
  picture.height -= tile.top + tile.bottom;
}

int decodeMutants(const CodedPicture& picture, int count) {
  std::mt19937 random(7);
  int decoded = 0;
  for (int i = 0; i < count; ++i) {
    CodedPicture mutant = picture;
    Bytes& data = mutant.tiles[0].components[0].data;
    // Cuts come before wrapping and byte changes after it, so the changes can reach the wrapper as
    // well. Every eighth mutant is cut and has no byte changed, as i % 4 is then 0 too; numbers 4,
    // 12, 20 and so on stay whole.
    if (i % 8 == 0) data.resize(1 + random() % data.size());
    Bytes part = wholeFramePart(mutant);
    for (int change = 0; change < i % 4; ++change) {
      // Half the changes hit the headers; some are stretches of zeros or ones.
      const size_t at = random() % (random() % 2 ? part.size() : std::min<size_t>(part.size(), 700));
      if (i % 5 == 0)
        std::fill_n(&part[at], std::min<size_t>(random() % 300, part.size() - at), i % 2 ? 0xFF : 0);
      else
        part[at] = static_cast<uint8_t>(random());
    }
    decoded += decodeWholeFrame(part, jobFor(picture, i / 8 % 2)).has_value();
  }
  return decoded;
}

}  // namespace k7z::test
