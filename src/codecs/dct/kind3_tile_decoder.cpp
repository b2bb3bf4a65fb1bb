/*
 * Connects the DCT stages to the tile interface. initTile() parses the stream, finds the window
 * and the output table and puts them in one state object, which decodeSlice() only reads. For each
 * block the wanted planes pass through entropy decoding and the transform, and their rows go
 * through the output table to the sink. The state views the tile's coded bytes, so these must stay
 * in place until the last slice is done.
 */
#include "codecs/dct/kind3_tile_decoder.h"

#include <algorithm>

#include "codecs/dct/dct_entropy.h"
#include "codecs/dct/dct_output_tables.h"
#include "codecs/dct/dct_transform.h"
#include "codecs/frame_window.h"
#include "image/frame_sink.h"
#include "image/output_job.h"
#include "runtime/numbers.h"

namespace k7z {

using namespace dct;

namespace {

constexpr size_t kBlocksPerSlice = 16;
// Slots 1 and 3 take coded planes 3 and 1. A job of three slots thus decodes planes 0, 3 and 2,
// and a job of one slot only plane 0.
constexpr size_t kCodedPlaneOfSlot[] = {0, 3, 2, 1};

using BlockRow = std::array<float, kBlockWidth>;

// Null for a pairing of plane mode and encoding that has no table, which makes initTile() refuse
// the job.
const OutputTable* outputTableFor(const OutputJob& job) {
  if (job.interPlaneMode != 0)
    return job.sampleEncoding == SampleEncoding::kSquareLaw65536 ? &dctLinearOutputTable() : nullptr;
  return job.sampleEncoding == SampleEncoding::kDctCurve ? &dctCurveOutputTable() : nullptr;
}

// Takes one row of the block out of the interleaved sub-blocks, through the output table.
template <size_t Reduction>
void extractRow(const SegmentValues& samples, size_t row, const OutputTable& table, BlockRow& out) {
  constexpr size_t kColumns = kSubBlockSide >> Reduction;
  // A full row is 16 columns of 8 interleaved values, so at reduction 1 row 3 starts at 6 * 128 =
  // 768.
  const int32_t* in = &samples[(row << Reduction) * kBlockWidth];
  for (size_t k = 0; k < kSubBlocksPerBlock; ++k)
    for (size_t x = 0; x < kColumns; ++x)
      out[k * kColumns + x] = table[static_cast<uint16_t>(in[(x << Reduction) * kSubBlocksPerBlock + k])];
}

constexpr std::array kRowExtractors{extractRow<0>, extractRow<1>, extractRow<2>, extractRow<3>};

}  // namespace

class Kind3TileDecoder::DctTileState {
 public:
  DctTileState(DctStream stream, const FrameWindow& window, const OutputTable& table)
      : stream_(std::move(stream)),
        entropy_(stream_),
        window_(window),
        kernel_(selectDctKernels()[static_cast<size_t>(window.reduction)]),
        table_(table) {}

  std::span<const DctBlock> blocks() const { return stream_.blocks; }

  void decodeBlocks(std::span<const DctBlock> blocks, FrameSink& sink) const {
    SegmentValues coefficients;
    PlaneSamples samples{};  // Rows are extracted whole, also where the picture ends inside the block.
    for (const DctBlock& block : blocks) {
      for (size_t slot = 0; slot < slotCount(); ++slot) {
        const size_t plane = kCodedPlaneOfSlot[slot];
        entropy_.decodeDctPlane(block.segments[plane], coefficientsUsed(kernel_, block), coefficients);
        dequantiseAndTransform(kernel_, stream_.header, block, plane, coefficients, samples[slot]);
      }
      deliverRows(block, samples, sink);
    }
  }

 private:
  using PlaneSamples = std::array<SegmentValues, kPlaneCount>;

  size_t slotCount() const { return static_cast<size_t>(window_.slotCount); }

  // Each column of blocks is a strip to the sink. The margins are cut off here, since the sink would take them off
  // every strip.
  void deliverRows(const DctBlock& block, const PlaneSamples& samples, FrameSink& sink) const {
    const int width = kBlockWidth >> window_.reduction;
    const int x = (block.x >> window_.reduction) - window_.left;
    const int y = (block.y >> window_.reduction) - window_.top;
    DecodedRows rows;
    rows.x = std::max(x, 0);
    // At full size, a left margin of 8 puts block 0 at x = -8: it gives up to 120 samples from
    // window column 0, and the row pointers skip 8 floats.
    rows.width = std::min(x + width, window_.width) - rows.x;
    rows.strip = block.x / kBlockWidth + 1;
    rows.strips = ceilDiv(window_.left + window_.width, width);
    if (rows.width <= 0) return;

    std::array<BlockRow, kPlaneCount> floats;
    const auto extract = kRowExtractors[static_cast<size_t>(window_.reduction)];
    const int end = std::min(y + (kBlockHeight >> window_.reduction), window_.height);
    for (rows.row = std::max(y, 0); rows.row < end; ++rows.row) {
      for (size_t slot = 0; slot < slotCount(); ++slot) {
        extract(samples[slot], static_cast<size_t>(rows.row - y), table_, floats[slot]);
        // Points into a buffer that the next row overwrites, so the sink must be done with it when
        // putRows() returns.
        rows.slots[slot] = floats[slot].data() + (rows.x - x);
      }
      sink.putRows(rows);
    }
  }

  // Must stay declared before entropy_, which is built from it and keeps a reference.
  const DctStream stream_;
  const DctEntropyDecoder entropy_;
  const FrameWindow window_;
  const DctKernel kernel_;
  const OutputTable& table_;
};

// Defaulted here, where DctTileState is complete, because unique_ptr has to delete it.
Kind3TileDecoder::Kind3TileDecoder() = default;
Kind3TileDecoder::~Kind3TileDecoder() = default;

int Kind3TileDecoder::initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t> blockScaleOut) {
  std::optional<DctStream> stream = parseDctStream(entry.data);
  if (!stream) return 0;
  // Set before findFrameWindow(), which tests the coded size against the margins and then rescales
  // the entry.
  entry.width = stream->header.width;
  entry.height = stream->header.height;
  const std::optional<FrameWindow> window = findFrameWindow(table(), entry, job, kMaxReduction);
  const OutputTable* outputTable = outputTableFor(job);
  if (!window || !outputTable) return 0;
  // Changed only after the table is chosen, which depends on the old value. The table bends the
  // samples, so the sink is told of a square law.
  if (job.sampleEncoding == SampleEncoding::kDctCurve) job.sampleEncoding = SampleEncoding::kSquareLaw65535;

  state_ = std::make_unique<DctTileState>(std::move(*stream), *window, *outputTable);
  const std::span<const DctBlock> blocks = state_->blocks();
  for (size_t i = 0; i < std::min(blocks.size(), blockScaleOut.size()); ++i)
    blockScaleOut[i] = blocks[i].segments[0].scales[0];
  // 1020 blocks make 64 slices, the last of 12 blocks.
  return static_cast<int>(ceilDiv(blocks.size(), kBlocksPerSlice));
}

bool Kind3TileDecoder::decodeSlice(FrameSink& sink, const OutputJob&, const TileEntry&, int slice) {
  // The slice must be below the number that initTile() returned, or the subspan would start past
  // the end.
  const std::span<const DctBlock> rest = state_->blocks().subspan(static_cast<size_t>(slice) * kBlocksPerSlice);
  state_->decodeBlocks(rest.first(std::min(rest.size(), kBlocksPerSlice)), sink);
  return true;
}

}  // namespace k7z
