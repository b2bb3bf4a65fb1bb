#include "codecs/jpeg2000/j2k_tile_decoder.h"

#include "codecs/jpeg2000/codestream_decoder.h"
#include "image/frame_sink.h"
#include "image/output_job.h"

namespace k7z {
namespace {

using j2k::CodestreamDecoder;
using j2k::Rect;

// The host has provided for planes of the job's size, so that size is the measure of what a header may claim.
class FrameBudget {
 public:
  explicit FrameBudget(const OutputJob& job) : width_(sideOf(job.planeWidth)), height_(sideOf(job.planeHeight)) {}

  // A stream with too few levels for a small job is decoded larger than wanted, by at most three levels.
  bool allowsSamples(const Rect& area) const {
    const auto fits = [&](int64_t factor) {
      return area.width() <= factor * width_ + kMargins && area.height() <= factor * height_ + kMargins;
    };
    return fits(1) || (fits(8) && area.area() <= kLargestPlane);
  }

  // Every packet may touch every block of its precinct, once more for each progression.
  bool allowsLayout(const j2k::Codestream& stream) const {
    int64_t items = 0;
    int64_t visits = 0;
    for (const j2k::Tile& tile : stream.tiles) {
      for (const j2k::ComponentCoding& component : tile.components) {
        const int64_t count = j2k::countLayoutItems(tile.area, component.style);
        items += count;
        visits += count * tile.layers * std::ssize(tile.progressions);
        if (items > maxItems() || visits > kVisitsPerItem * maxItems()) return false;
      }
    }
    return true;
  }

 private:
  static constexpr int64_t kMargins = 256;
  static constexpr int64_t kLargestPlane = 4096 * 2304;  // Of an 8K frame.
  static constexpr int64_t kVisitsPerItem = 64;

  static int64_t sideOf(size_t side) { return static_cast<int64_t>(std::min<size_t>(side, 65535)) + 1; }

  // An 8K frame has 40,000 blocks, which are counted even if the job is a thumbnail.
  int64_t maxItems() const { return (1 << 19) + width_ * height_ / 32; }

  int64_t width_;
  int64_t height_;
};

class J2kTileDecoder final : public TileDecoder {
 public:
  explicit J2kTileDecoder(int threads) : sliceCount_(threads) {}

 private:
  bool supportsFlip() const override { return true; }

  int initTile(TileEntry& entry, OutputJob& job, std::span<uint16_t>) override {
    j2k::Codestream stream = j2k::readCodestream(entry.data);
    if (job.planeCount < 1 || job.planeCount > size_t(std::min(stream.componentCount(), 4))) return 0;

    entry.width = static_cast<int32_t>(stream.image.width());
    entry.height = static_cast<int32_t>(stream.image.height());
    if (entry.index == 0) {
      const bool stated = table().frameWidth != 0 && table().frameHeight != 0;
      planeWidth_ = stated ? table().frameWidth / 2 : entry.width;
      planeHeight_ = stated ? table().frameHeight / 2 : entry.height;
    }
    const std::optional<int> discard =
        computeResolutionDiscard(entry, stream.fewestLevels(), table().firstTileLeftMargin, planeWidth_, planeHeight_,
                                 static_cast<int64_t>(job.planeWidth), static_cast<int64_t>(job.planeHeight));
    const FrameBudget budget(job);
    if (!discard || !budget.allowsSamples(stream.image.reduced(*discard)) || !budget.allowsLayout(stream)) return 0;

    const j2k::Selection selection{static_cast<int>(job.planeCount), *discard};
    decoders_.push_back(std::make_unique<CodestreamDecoder>(std::move(stream), selection, sliceCount_));
    return sliceCount_;
  }

  bool decodeSlice(FrameSink& sink, const OutputJob& job, const TileEntry& entry, int slice) override {
    CodestreamDecoder& decoder = *decoders_[size_t(entry.index)];
    const j2k::RowForm form{job.wantsFloatSamples(), table().flipHorizontal};
    TileEntry fitted = entry;
    fitted.right = rightMarginOf(entry, decoder, job);
    return decoder.decodeSlice(slice, form, [&](const auto& row) { sink.putRows(place(row, decoder, fitted)); });
  }

  // At reduced sizes the tiles' positions and margins are each rounded by themselves. That can leave a column to no
  // tile, or to two that would race for it, so a tile keeps its samples up to where the next one or the plane ends it.
  int32_t rightMarginOf(const TileEntry& entry, const CodestreamDecoder& decoder, const OutputJob& job) const {
    const int64_t decodedWidth = decoder.decodedArea().width();
    const auto firstColumn = [](const TileEntry& tile) { return tile.x == 0 ? 0 : int64_t{tile.x} + tile.left; };
    const auto marginUpTo = [&](int64_t end) {
      const int64_t surplus = decodedWidth - entry.left - (end - firstColumn(entry));
      return static_cast<int32_t>(std::max<int64_t>(surplus, 0));
    };
    const size_t next = size_t(entry.index) + 1;
    if (next < table().tiles.size()) return marginUpTo(firstColumn(table().tiles[next]));
    const bool reduced = decodedWidth < decoder.stream().image.width();
    return reduced ? std::min(entry.right, marginUpTo(static_cast<int64_t>(job.planeWidth))) : entry.right;
  }

  // A code-stream can be tiled itself. Each of its tile columns is a strip, with its share of the entry's margins.
  DecodedRows place(const CodestreamDecoder::Row& row, const CodestreamDecoder& decoder, const TileEntry& entry) const {
    const Rect whole = decoder.decodedArea();
    const int columns = decoder.stream().tileColumns;
    int column = static_cast<int>(row.tile) % columns;
    int before = static_cast<int>(row.area.x0 - whole.x0);
    int after = static_cast<int>(whole.x1 - row.area.x1);
    if (table().flipHorizontal) {
      column = columns - 1 - column;
      std::swap(before, after);
    }

    DecodedRows rows;
    rows.slots[row.component] = row.samples;
    rows.width = static_cast<int>(row.area.width());
    rows.row = static_cast<int>(table().flipVertical ? whole.y1 - 1 - row.y : row.y - whole.y0);
    rows.margins = {entry.top, entry.bottom, std::max(entry.left - before, 0), std::max(entry.right - after, 0)};
    // The sinks put the kept samples of x = 0 at column 0, so the first entry's later strips move left by its margin.
    rows.x = entry.x == 0 ? std::max(before - entry.left, 0) : entry.x + before;
    rows.strip = entry.index * columns + column + 1;
    rows.strips = static_cast<int>(table().tiles.size()) * columns;
    return rows;
  }

  const int sliceCount_;
  int64_t planeWidth_ = 0;  // Of the whole frame, at full resolution.
  int64_t planeHeight_ = 0;
  std::vector<std::unique_ptr<CodestreamDecoder>> decoders_;  // One for each entry.
};

}  // namespace

std::unique_ptr<TileDecoder> createJ2kTileDecoder(int threads) { return std::make_unique<J2kTileDecoder>(threads); }

}  // namespace k7z
