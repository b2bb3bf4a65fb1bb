/*
 * Lists the precincts that a progression covers, sorts them by a key that stands for its order,
 * and reads their packets from the front of the list. The layer is not in the key: the number of
 * precincts that share one layer loop decides whether layers turn outermost, within a resolution
 * or innermost. Each precinct's count of layers read carries over from one progression to the
 * next, so overlapping progressions do not read a packet twice. Reading ends once the last
 * selected packet is in.
 */
#include "codecs/jpeg2000/packet_order.h"

#include <algorithm>
#include <array>
#include <vector>

namespace k7z::j2k {
namespace {

// A precinct and its place in the sequence. Those not `selected` are read only because their
// packets lie before wanted ones.
struct Visit {
  std::array<int64_t, 4> order;
  Precinct* precinct;
  bool selected;
};

std::array<int64_t, 4> sortKey(ProgressionOrder order, int component, int resolution, const Precinct& precinct) {
  switch (order) {
    case ProgressionOrder::kRPCL: return {resolution, precinct.y, precinct.x, component};
    case ProgressionOrder::kPCRL: return {precinct.y, precinct.x, component, resolution};
    case ProgressionOrder::kCPRL: return {component, precinct.y, precinct.x, resolution};
    // LRCP and RLCP share this key, as they differ only in where the layers turn, which
    // layerLoopSpan settles.
    default: return {resolution, component, precinct.y, precinct.x};
  }
}

std::vector<Visit> listPrecincts(const Progression& progression, std::span<const TileComponent> components,
                                 int firstComponent, const Selection& selection) {
  std::vector<Visit> visits;
  // `c` is numbered within the tile, the span from firstComponent, so the loop is cut to what both
  // cover. For a span of one component from 2 and a progression over 0 to 3, only c = 2 remains,
  // at index 0.
  const int componentEnd = std::min(progression.componentEnd, firstComponent + static_cast<int>(components.size()));
  for (int c = std::max(progression.firstComponent, firstComponent); c < componentEnd; ++c) {
    const TileComponent& component = components[size_t(c - firstComponent)];
    const int resolutionEnd = std::min(progression.resolutionEnd, static_cast<int>(component.resolutions.size()));
    for (int r = progression.firstResolution; r < resolutionEnd; ++r) {
      const bool selected = c < selection.components && r < selection.resolutionsOf(*component.coding);
      for (Precinct& precinct : component.resolutions[size_t(r)].precincts)
        visits.push_back({sortKey(progression.order, c, r, precinct), &precinct, selected});
    }
  }
  std::ranges::sort(visits, {}, &Visit::order);
  return visits;
}

// How many precincts from the front get their layers in turns: all, those of one resolution, or one.
size_t layerLoopSpan(ProgressionOrder order, std::span<const Visit> visits) {
  if (order == ProgressionOrder::kLRCP) return visits.size();
  if (order != ProgressionOrder::kRLCP) return 1;
  // The list is sorted with the resolution first, so each resolution is one unbroken run: 0, 0, 0,
  // 1, 1 gives 3, and the rest then gives 2.
  const auto next = std::ranges::find_if(visits, [&](const Visit& v) { return v.order[0] != visits[0].order[0]; });
  return static_cast<size_t>(next - visits.begin());
}

int64_t countSelectedPrecincts(std::span<const TileComponent> components, int firstComponent,
                               const Selection& selection) {
  int64_t count = 0;
  for (const TileComponent& component :
       components.first(std::min(components.size(), size_t(selection.components - firstComponent))))
    for (const Resolution& resolution : component.resolutions.first(size_t(selection.resolutionsOf(*component.coding))))
      count += std::ssize(resolution.precincts);
  return count;
}

}  // namespace

bool hasOnePartPerComponent(const Tile& tile) {
  if (tile.parts.size() != tile.components.size() || tile.progressions.size() != tile.components.size()) return false;
  for (int c = 0; c < std::ssize(tile.components); ++c) {
    const Progression& run = tile.progressions[size_t(c)];
    const ComponentStyle& style = tile.components[size_t(c)].style;
    // The ends may overshoot. With 5 levels there are resolutions 0 to 5, so resolutionEnd must be
    // 6 or more.
    const bool wholeComponent = run.firstComponent == c && run.componentEnd == c + 1 && run.firstResolution == 0 &&
                                run.resolutionEnd > style.levels && run.layerEnd >= tile.layers;
    // The headers do not say where tile-parts are cut, so this is taken on trust from the camera's form alone.
    const bool cameraForm =
        run.order == ProgressionOrder::kRPCL && style.blockStyle == kCameraBlockStyle && style.transformation >= 2;
    if (!wholeComponent || !cameraForm) return false;
  }
  return true;
}

void readPackets(PacketReader& reader, const Tile& tile, std::span<const TileComponent> components, int firstComponent,
                 const Selection& selection) {
  // Ten selected precincts in 3 layers make 30 packets. Reading a packet outside the selection
  // does not lower this.
  int64_t missing = countSelectedPrecincts(components, firstComponent, selection) * tile.layers;
  for (const Progression& progression : tile.progressions) {
    const std::vector<Visit> visits = listPrecincts(progression, components, firstComponent, selection);
    for (std::span<const Visit> rest = visits; !rest.empty();) {
      const std::span<const Visit> turn = rest.first(layerLoopSpan(progression.order, rest));
      rest = rest.subspan(turn.size());
      for (int layer = 0; layer < std::min(progression.layerEnd, tile.layers); ++layer) {
        for (const Visit& visit : turn) {
          // A precinct takes its layers strictly in order. If an earlier progression read layers 0
          // and 1, one with a layerEnd of 5 passes over those and goes on with 2.
          if (visit.precinct->layersRead != layer) continue;  // An earlier progression had it.
          if (missing == 0 || !reader.readPacket(*visit.precinct)) return;
          missing -= visit.selected;
        }
      }
    }
  }
}

}  // namespace k7z::j2k
