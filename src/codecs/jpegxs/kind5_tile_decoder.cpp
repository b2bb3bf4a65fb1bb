/*
 * Decodes a mosaic tile into rows of square-root encoded floats for a sink. initTile decides
 * whether it can serve the job, chooses which cells to take and divides the rows into shares;
 * decodeSlice then works through shares until none is left. The slices only read the stream and
 * the sampling that initTile has set, and affect each other through shares_ and failed_ alone.
 */
#include "codecs/jpegxs/kind5_tile_decoder.h"

#include <algorithm>

#include "codecs/jpegxs/mosaic_reader.h"
#include "codecs/jpegxs/square_root_encoding.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// Turns rows of cells into the rows that a sink takes.
class PlaneSplitter {
 public:
  // The strides and buffers are initialised from one another, so stride_ must stay declared before
  // picked_ and rows_. The picking buffer is empty when no cells are left out.
  PlaneSplitter(const OutputJob& job, int depth, int left, int step)
      : job_(job),
        depth_(depth),
        left_(left),
        step_(step),
        stride_(roundUp(job.planeWidth, 16)),
        picked_(step > 1 ? stride_ : 0),
        rows_(4 * stride_) {}

  // The planes' cells lie one column left of the stream's, which makes the camera's RGGB the GRBG of the sinks.
  DecodedRows split(const jpegxs::CellRow& cells, int row) {
    // Sites in the cell's right column are taken from one cell further left, which is why left_
    // must be at least 1. A job with three planes goes without the last entry.
    const uint16_t* const sites[] = {cells[0][1] + left_ - 1, cells[1][1] + left_ - 1, cells[0][0] + left_,
                                     cells[1][0] + left_};
    // The slots point into rows_, which the next split overwrites.
    DecodedRows rows;
    rows.width = static_cast<int>(job_.planeWidth);
    rows.row = row;
    for (size_t slot = 0; slot < (job_.planeCount == 4 ? 4 : 3); ++slot) {
      float* const out = rows_.data() + slot * stride_;
      jpegxs::encodeSquareRoot(pick(sites[slot]), depth_, job_.blackLevel, out, job_.planeWidth);
      rows.slots[slot] = out;
    }
    return rows;
  }

 private:
  // With a step of 3, cells 0, 3, 6 and so on are gathered. The result holds until the next call.
  const uint16_t* pick(const uint16_t* samples) {
    if (step_ == 1) return samples;
    for (size_t n = 0; n < job_.planeWidth; ++n) picked_[n] = samples[n * step_];
    return picked_.data();
  }

  const OutputJob& job_;
  int depth_;
  int left_;
  size_t step_;
  size_t stride_;
  PooledArray<uint16_t> picked_;
  PooledArray<float> rows_;
};

}  // namespace

Kind5TileDecoder::Kind5TileDecoder(int threads) : sliceCount_(std::clamp(threads, 1, kMaxSlices)) {}

// Answers the number of slices, or 0 if the job is not one for this decoder.
int Kind5TileDecoder::initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t>) {
  // Half size halves the left margin, and 2 / 2 = 1 still leaves the one column that PlaneSplitter
  // reaches to the left.
  if (entry.left < 2 || job.blackLevel == 0) return 0;
  if (entry.index > 0) return 0;           // A tile's rows span the frame, so a second could only overwrite the first.
  if (!job.wantsFloatSamples()) return 0;  // Those sinks would take the float rows for integers.
  stream_.emplace(entry.data);
  const jpegxs::MosaicSize size = mosaicSize(stream_->header(), jpegxs::Resolution::kFull);
  entry.width = size.width;
  entry.height = size.height;

  const std::optional<Sampling> sampling = chooseSampling(entry, job);
  if (!sampling) return 0;
  sampling_ = *sampling;
  shares_.emplace(static_cast<int>(job.planeHeight), sliceCount_);
  // A stream that is not whole still gets its slices, but each then answers false without
  // decoding.
  failed_ = !stream_->isWhole();
  // Set after the last refusal, so a job that is turned down keeps its encoding.
  job.sampleEncoding = SampleEncoding::kSquareLaw65536;
  return sliceCount_;
}

// Anything smaller than the picture within its margins comes from the half-size mosaic, by leaving out cells.
std::optional<Kind5TileDecoder::Sampling> Kind5TileDecoder::chooseSampling(const TileEntry& entry,
                                                                           const OutputJob& job) const {
  const jpegxs::Header& header = stream_->header();
  // Ruling out zero here protects the division by the width below, and the upper bounds make the
  // casts to int exact.
  if (job.planeWidth == 0 || job.planeWidth > static_cast<size_t>(header.width)) return std::nullopt;
  if (job.planeHeight == 0 || job.planeHeight > static_cast<size_t>(header.height)) return std::nullopt;
  const int width = static_cast<int>(job.planeWidth);
  const int height = static_cast<int>(job.planeHeight);

  Sampling sampling{.top = entry.top, .left = entry.left};
  if (width < header.width - entry.left - entry.right)
    sampling = {.resolution = jpegxs::Resolution::kHalf, .top = entry.top / 2, .left = entry.left / 2};
  const jpegxs::MosaicSize decoded = mosaicSize(header, sampling.resolution);
  // For 4000 columns with margins of 50 and 50, a plane of 3900 is taken at full size with step 1.
  // One of 1950 uses half size, 4000 / 3900 = 1, and one of 975 has 4000 / 1950 = 2.
  sampling.step = decoded.width / (2 * width);

  // The first column of the last cell is enough, as the right-hand sites come from the cell
  // before. Both rows of the last cell are needed, hence the 1. The 64-bit terms keep the products
  // from overflowing.
  const int64_t lastColumn = 2 * (sampling.left + int64_t{sampling.step} * (width - 1));
  const int64_t lastRow = 2 * (sampling.top + int64_t{sampling.step} * (height - 1)) + 1;
  // The step is 0 when the half-size mosaic has fewer cells than the plane, as with a plane of
  // 3000 against 2000 cells.
  if (sampling.step == 0 || lastColumn >= decoded.width || lastRow >= decoded.height) return std::nullopt;
  return sampling;
}

// No exception leaves a slice. The first failure sets the shared flag, which stops the others
// before their next share, and even a slice that delivered all its rows answers false if the flag
// is set by then.
bool Kind5TileDecoder::decodeSlice(FrameSink& sink, const OutputJob& job, const TileEntry&, int slice) {
  try {
    if (!failed_) deliverShare(sink, job, slice);
  } catch (...) {
    failed_ = true;
  }
  return !failed_;
}

void Kind5TileDecoder::deliverShare(FrameSink& sink, const OutputJob& job, int slice) {
  auto rows = shares_->first(slice);
  // Checked before the reader is built, so a slice without rows does not pay for its buffers.
  if (!rows) return;
  jpegxs::MosaicReader reader(*stream_, sampling_.resolution);
  PlaneSplitter splitter(job, stream_->header().scaling.depth, sampling_.left, sampling_.step);
  for (; rows && !failed_; rows = shares_->next(*rows))
    for (int y = rows->first; y < rows->end; ++y)
      sink.putRows(splitter.split(reader.read(sampling_.top + sampling_.step * y), y));
}

}  // namespace k7z
