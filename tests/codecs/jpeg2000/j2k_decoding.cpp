/*
 * Runs a part through the tile decoder with a sink that records what arrives, and builds parts
 * with a tile table for it to read. The request becomes an OutputJob, the jobs run in the order
 * asked for, and the planes are put together once they have all ended. Rows wait as separate runs
 * until then, because the width that sets the distance between lines is known only after the last
 * delivery.
 */
#include "j2k_decoding.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "codecs/tile_decoder.h"
#include "image/output_job.h"

namespace k7z::test {
namespace {

class GatheringSink final : public FrameSink {
 public:
  explicit GatheringSink(const J2kRequest& request) : request_(request) {}

  void putRows(const DecodedRows& rows) override {
    // The limits are far beyond the test planes, so samples delivered outside a plane enlarge the
    // result instead of being cut off.
    const KeptSamples kept = keptSamples(rows, 1 << 16, 1 << 16);
    // Concurrent jobs deliver to the same sink, so the lists and the size are changed under the
    // lock.
    const std::lock_guard lock(mutex_);
    result_.calls.push_back(rows);
    for (size_t slot = 0; slot < 4; ++slot) {
      if (!rows.slots[slot] || kept.count == 0) continue;
      Run& run = runs_.emplace_back(Run{slot, kept, {}});
      // A slot's samples begin with the left margin, so the first kept one has index margins.left.
      for (int x = rows.margins.left; x < rows.margins.left + kept.count; ++x)
        run.samples.push_back(request_.floatSamples ? static_cast<const float*>(rows.slots[slot])[x]
                                                    : static_cast<const int16_t*>(rows.slots[slot])[x] / 8192.0f);
      result_.width = std::max(result_.width, kept.column + kept.count);
      result_.height = std::max(result_.height, kept.row + 1);
      result_.planes.resize(std::max(result_.planes.size(), slot + 1));
    }
  }

  bool finish(const FrameDecodeOptions*) override { return true; }

  // Takes no lock, so the jobs must have ended.
  J2kResult result() {
    for (auto& plane : result_.planes) plane.assign(size_t(result_.width * result_.height), NAN);
    for (const Run& run : runs_) {
      float* out = &result_.planes[run.slot][size_t(run.place.row * result_.width + run.place.column)];
      // The first sample replaces NaN and a second one turns it back, so a gap and an overlap of
      // two tiles both show as NaN.
      for (const float sample : run.samples) *out = std::isnan(*out) ? sample : NAN, ++out;
    }
    return result_;
  }

 private:
  struct Run {
    size_t slot;
    KeptSamples place;
    std::vector<float> samples;
  };

  const J2kRequest request_;
  std::mutex mutex_;
  std::vector<Run> runs_;
  J2kResult result_;
};

// Writes the low `size` bytes of the value, highest first: 1200 in two bytes is 04 B0.
void append(Bytes& out, size_t value, int size) {
  while (size-- > 0) out.push_back(static_cast<uint8_t>(value >> 8 * size));
}

}  // namespace

std::optional<J2kResult> decodeJ2k(const Bytes& part, const J2kRequest& request) {
  OutputJob job;
  job.planeWidth = size_t(request.width >> request.discard);
  job.planeHeight = size_t(request.height >> request.discard);
  job.planeCount = size_t(request.planes);
  job.colorVersion = request.floatSamples ? 3 : 2;
  const std::unique_ptr<TileDecoder> decoder = createTileDecoder(part, job, request.threads);
  if (!decoder) return std::nullopt;

  GatheringSink sink(request);
  decoder->attachSink(sink);
  std::atomic<bool> decoded = true;
  const auto run = [&](int n) {
    if (!decoder->decodeJob(sink, job, n)) decoded = false;
  };
  std::vector<std::thread> threads;
  for (int n = 0; n < decoder->jobCount(); ++n) {
    if (request.order == SliceOrder::kConcurrent) {
      threads.emplace_back(run, n);
    } else {
      run(request.order == SliceOrder::kForward ? n : decoder->jobCount() - 1 - n);
    }
  }
  // The threads use the sink, the job and the flag by reference, so they must end before the
  // result is read or the function returns.
  for (std::thread& thread : threads) thread.join();
  return decoded ? std::optional(sink.result()) : std::nullopt;
}

// The table has 6 bytes, then 10 for each strip, then the codestreams in the same order; two
// strips put the first codestream at byte 26. Lengths are written doubled, and a margin has one
// byte, so it can be at most 127.
Bytes withTileTable(int planeWidth, int planeHeight, uint8_t flags, const std::vector<J2kStrip>& strips) {
  Bytes part{static_cast<uint8_t>(strips.size()), flags};
  for (const int side : {planeWidth, planeHeight}) append(part, size_t(2 * side), 2);
  for (const auto& [codestream, x, margins] : strips) {
    append(part, size_t(2 * x), 2);
    append(part, codestream.size(), 4);
    for (const int margin : {margins.top, margins.bottom, margins.left, margins.right})
      append(part, size_t(2 * margin), 1);
  }
  for (const J2kStrip& strip : strips) part.insert(part.end(), strip.codestream.begin(), strip.codestream.end());
  return part;
}

Bytes j2kVector(const std::string& name) { return readFileBytes(testDataPath("jpeg2000/" + name)); }

size_t findMarker(const Bytes& codestream, uint8_t code) {
  const Bytes marker{0xFF, code};
  return size_t(std::search(codestream.begin(), codestream.end(), marker.begin(), marker.end()) - codestream.begin());
}

}  // namespace k7z::test
