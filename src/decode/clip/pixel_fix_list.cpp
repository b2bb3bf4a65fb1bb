/*
 * Builds the list of pixels to repair in a clip, hands it to a decode's options, and keeps one
 * list per clip identifier for the whole process. A list is filled in once and then shared as
 * const, so a newer one takes its place in the registry while running decodes finish with the old.
 */
#include "decode/clip/pixel_fix_list.h"

#include <map>
#include <mutex>

#include "runtime/process_mutex.h"

namespace k7z {
namespace {

ProcessMutex registryMutex(LockRank::kPixelFixes);
std::map<ClipUuid, std::shared_ptr<const PixelFixList>> registeredLists;

}  // namespace

std::shared_ptr<const PixelFixList> PixelFixList::build(std::span<const PixelFixEntry> userPoints, const PixelMap& map,
                                                        uint32_t width, uint32_t height) {
  // Coordinates are widened to 64 bits, so a negative one fails the test instead of wrapping. A
  // width of 4096 admits x from 0 to 4095.
  const auto isInside = [&](int64_t x, int64_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
  auto list = std::make_shared<PixelFixList>();
  for (const PixelFixEntry& point : userPoints)
    if (point.kind == PIXEL_FIX_USER && isInside(point.x, point.y)) list->entries.push_back(point);
  // Taken before the sensor points are added, because userPoints() and sensorPoints() split the
  // entries here. Three user points, one of them outside, and four usable map points give six
  // entries and a count of 2.
  list->userPointCount = list->entries.size();

  if (map.count() > 0) list->fixParameter = map.fixParameter;
  for (uint32_t index = 0; index < map.count(); ++index) {
    const std::optional<PixelMapPoint> point = map.entryAt(index);
    if (!point || point->value == 0 || !isInside(point->x, point->y)) continue;
    list->entries.push_back(
        {PIXEL_FIX_SENSOR, static_cast<uint16_t>(point->x), static_cast<uint16_t>(point->y), point->value});
  }
  return list;
}

void PixelFixList::attachTo(FrameDecodeOptions& options) const {
  // An empty list leaves the options as they were, flag included.
  if (entries.empty()) return;
  options.flags |= FrameDecodeOptions::kFixPixels;
  options.pixelFixMode = userPointCount > 0;
  options.pixelFixParameter = fixParameter;
  options.pixelFixEntries = entries;
}

std::shared_ptr<const PixelFixList> ClipPixelFixRegistry::find(const ClipUuid& clip) {
  const std::lock_guard lock(registryMutex);
  const auto found = registeredLists.find(clip);
  // The caller gets its own share, so the list outlives a later store or clear.
  return found == registeredLists.end() ? nullptr : found->second;
}

void ClipPixelFixRegistry::store(const ClipUuid& clip, std::shared_ptr<const PixelFixList> list, bool replace) {
  if (clip == ClipUuid{}) return;
  const std::lock_guard lock(registryMutex);
  std::shared_ptr<const PixelFixList>& slot = registeredLists[clip];
  if (!slot || replace) slot = std::move(list);
}

void ClipPixelFixRegistry::clear() {
  const std::lock_guard lock(registryMutex);
  registeredLists.clear();
}

}  // namespace k7z
