/*
 * Decodes a codec input all the way to 16-bit planes, so that tests can compare them with the
 * planes that were encoded. decodePlanes describes the job from the frame's ClipInfo, attaches one
 * sink, runs the decoder's jobs into it in order and returns its samples. largestDifference then
 * reduces two such results to one number to hold against a tolerance.
 */
#pragma once

#include <cmath>
#include <vector>

#include "codecs/tile_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "metadata/clip_info.h"

namespace k7z::test {

// Keeps the planes R, G1, B, G2 one after another.
class StackingSink final : public FrameSink {
 public:
  StackingSink(size_t width, size_t height) : samples(4 * width * height) {
    for (size_t p = 0; p < 4; ++p) destination_.planes[p] = {&samples[p * width * height], width, height, width};
  }

  void putRows(const DecodedRows& rows) override {
    DecodedRows asFloats = rows;
    std::array<std::vector<float>, 4> converted;
    for (size_t slot = 0; slot < 4; ++slot) {
      // Rows in fixed point become floats before they are stored; without fraction bits, or for an
      // absent slot, the pointer passes through untouched.
      if (fractionBits_ == 0 || !rows.slots[slot]) continue;
      for (const int32_t sample : std::span(static_cast<const int32_t*>(rows.slots[slot]), rows.width))
        converted[slot].push_back(std::ldexp(static_cast<float>(sample), -fractionBits_));
      asFloats.slots[slot] = converted[slot].data();
    }
    storeDecodedRows(destination_, asFloats);
  }
  bool finish(const FrameDecodeOptions*) override { return true; }
  // Mode 0 leaves 28 fraction bits, so 1 << 28 stands for 1.0. Mode 28 leaves none and is answered
  // with false.
  bool setFixedPointScale(int mode) override { return (fractionBits_ = 28 - mode) != 0; }

  std::vector<uint16_t> samples;

 private:
  RowDestination destination_;
  int fractionBits_ = 0;
};

// Empty if the codec refuses its input.
inline std::vector<uint16_t> decodePlanes(std::span<const uint8_t> codecInput, const ClipInfo& frameInfo) {
  OutputJob job;
  job.planeWidth = frameInfo.recording.width / 2;
  job.planeHeight = frameInfo.recording.height / 2;
  job.planeCount = 4;
  job.interPlaneMode = static_cast<decltype(job.interPlaneMode)>(frameInfo.codecVariant);
  job.sampleEncoding = SampleEncoding::kSquareLaw65536;
  const auto decoder = createTileDecoder(codecInput, job, 1);
  if (!decoder) return {};
  StackingSink sink(job.planeWidth, job.planeHeight);
  decoder->attachSink(sink);
  for (int n = 0; n < decoder->jobCount(); ++n)
    if (!decoder->decodeJob(sink, job, n)) return {};
  return sink.samples;
}

inline int largestDifference(std::span<const uint16_t> a, std::span<const uint16_t> b) {
  // Results of unequal length score 65536, one more than two samples can differ by, so no
  // tolerance lets them pass.
  int largest = a.size() == b.size() ? 0 : 65536;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

}  // namespace k7z::test
