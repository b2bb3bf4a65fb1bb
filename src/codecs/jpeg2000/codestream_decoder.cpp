#include "codecs/jpeg2000/codestream_decoder.h"

#include "codecs/stream_error.h"

namespace k7z::j2k {
namespace {

// Each run of rows repeats the work of about five rows above it.
constexpr int64_t kMinRunRows = 32;
constexpr int64_t kRowRunsPerSlice = 6;
constexpr size_t kCacheLine = 64;

// A pass costs time even if it has no bytes, so a few bytes of header can ask for milliseconds of work. Work is counted
// in bit planes of samples. Real streams spend a byte on about 20; the free part covers every plane of a 4K frame.
constexpr size_t kFreeWork = size_t{1} << 28;
constexpr size_t kWorkPerByte = 256;

template <class Visit>
void forEachSelectedBand(std::span<const TileComponent> components, const Selection& selection, Visit visit) {
  for (const TileComponent& component : components)
    for (const Resolution& resolution : component.resolutions.first(size_t(selection.resolutionsOf(*component.coding))))
      std::ranges::for_each(resolution.bands, visit);
}

size_t countWork(std::span<const TileComponent> components, const Selection& selection) {
  size_t work = 0;
  forEachSelectedBand(components, selection, [&](const Band& band) {
    for (const CodeBlock& block : band.blocks)
      if (block.passes != 0) work += size_t{block.width} * block.height * size_t(block.decodedPlanes());
  });
  return work;
}

// Gives the blocks that are to be decoded room for their coefficients, and lists them.
std::span<RankedBlock> collectBlocks(std::span<const TileComponent> components, const Selection& selection,
                                     Arena& arena) {
  size_t room = 0;
  forEachSelectedBand(components, selection, [&](const Band& band) { room += band.blocks.size(); });
  const std::span<RankedBlock> list = arena.reserve<RankedBlock>(room);

  size_t count = 0;
  forEachSelectedBand(components, selection, [&](const Band& band) {
    for (CodeBlock& block : band.blocks) {
      if (block.passes == 0) continue;
      // An odd count of cache lines, or the same row of many blocks would compete for one set of the cache.
      const size_t size = roundUp(block.storageSize(), kCacheLine) | kCacheLine;
      block.coefficients = arena.reserve<uint8_t>(size, kCacheLine).data();
      list[count++] = RankedBlock::of(block);
    }
  });
  return list.first(count);
}

}  // namespace

CodestreamDecoder::CodestreamDecoder(Codestream stream, Selection selection, int sliceCount)
    : stream_(std::move(stream)),
      selection_(selection),
      arenas_(size_t(sliceCount)),
      components_(stream_.tiles.size() * size_t(stream_.componentCount())) {
  planPacketRuns();
  planRowRuns(sliceCount);
}

void CodestreamDecoder::planPacketRuns() {
  for (size_t tile = 0; tile < stream_.tiles.size(); ++tile) {
    const bool wholeTile = !hasOnePartPerComponent(stream_.tiles[tile]);
    for (size_t component = 0; component < (wholeTile ? 1 : size_t(selection_.components)); ++component)
      packetRuns_.push_back({tile, wholeTile, component});
  }
  codedBlocks_.resize(packetRuns_.size());
  packetWork_.setCount(packetRuns_.size());
}

void CodestreamDecoder::planRowRuns(int sliceCount) {
  const int64_t allRows = decodedArea().height() * selection_.components;
  const int64_t runRows =
      std::max(kMinRunRows, sliceCount > 1 ? ceilDiv(allRows, kRowRunsPerSlice * sliceCount) : allRows);
  for (size_t tile = 0; tile < stream_.tiles.size(); ++tile) {
    const Rect area = stream_.tiles[tile].area.reduced(selection_.discard);
    if (area.empty()) continue;
    for (int64_t y = area.y0; y < area.y1; y += runRows)
      for (size_t component = 0; component < size_t(selection_.components); ++component)
        rowRuns_.push_back({tile, component, y, std::min(y + runRows, area.y1)});
  }
  rowWork_.setCount(rowRuns_.size());
}

std::span<TileComponent> CodestreamDecoder::componentsOf(size_t tile) {
  const auto count = size_t(stream_.componentCount());
  return std::span(components_).subspan(tile * count, count);
}

void CodestreamDecoder::readPacketRun(size_t number, Arena& arena) {
  const PacketRun& run = packetRuns_[number];
  const Tile& tile = stream_.tiles[run.tile];
  const size_t count = run.wholeTile ? tile.components.size() : 1;
  const std::span<TileComponent> components = componentsOf(run.tile).subspan(run.component, count);
  for (size_t c = 0; c < count; ++c) {
    // Among the packets of a whole tile, those that are not wanted must be read too, to get past them.
    const ComponentCoding& coding = tile.components[run.component + c];
    const int resolutions = run.wholeTile ? coding.style.levels + 1 : selection_.resolutionsOf(coding);
    components[c] = layOutComponent(tile.area, coding, resolutions, arena);
  }

  const std::span parts(tile.parts);
  PacketReader reader(stream_, tile, run.wholeTile ? parts : parts.subspan(run.component, 1), arena);
  readPackets(reader, tile, components, static_cast<int>(run.component), selection_);

  const std::span<TileComponent> selected = components.first(std::min(count, size_t(selection_.components)));
  require((work_ += countWork(selected, selection_)) <= kFreeWork + kWorkPerByte * stream_.bytes.size(),
          "far more passes than the stream has bytes for");
  codedBlocks_[number] = collectBlocks(selected, selection_, arena);
}

bool CodestreamDecoder::decodeSlice(int slice, RowForm form, FunctionRef<void(const Row&)> receive) {
  const auto planBatches = [&] {
    batches_ = BlockBatches(codedBlocks_, arenas_.size());
    blockWork_.setCount(batches_.count());
  };
  packetWork_.take([&](size_t run) { readPacketRun(run, arenas_[size_t(slice)]); }, planBatches);
  if (!packetWork_.wait()) return false;

  blockWork_.take([&](size_t batch) { batches_.decode(batch, stream_.bytes); }, [] {});
  if (!blockWork_.wait()) return false;

  const auto deliver = [&](size_t number) {
    const RowRun& run = rowRuns_[number];
    const TileComponent& component = componentsOf(run.tile)[run.component];
    const int resolution = selection_.resolutionsOf(*component.coding) - 1;
    const Rect& area = component.resolutions[size_t(resolution)].area;
    synthesiseRows(component, resolution, run.firstRow, run.endRow, form, [&](int64_t y, const void* samples) {
      receive({run.tile, run.component, area, y, samples});
    });
  };
  rowWork_.take(deliver, [] {});
  return true;
}

}  // namespace k7z::j2k
