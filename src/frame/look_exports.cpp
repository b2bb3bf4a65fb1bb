#include <k7z/look.h>

#include <algorithm>
#include <vector>

#include "color/lut/lut_registry.h"
#include "frame/clip_access.h"
#include "metadata/sidecar/sidecar.h"
#include "runtime/feature_flags.h"

using namespace k7z;

namespace {

constexpr const char* kUserInfoName = "XMP";

ApiStatus setClipPixelFixes(LoadedClip& clip, bool enabled, int32_t count, const PixelFixRecord* points) {
  if (enabled && (count <= 0 || !points)) return STATUS_INVALID_PARAMETER;
  std::vector<PixelFixEntry> entries;
  for (const PixelFixRecord& point : std::span(points, enabled ? count : 0))
    entries.push_back({point.kind, static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y)});
  clip.setClipPixelFixes(entries);
  return STATUS_OK;
}

ApiStatus getClipPixelFixes(const LoadedClip& clip, uint8_t& enabled, int32_t& count, PixelFixRecord* points) {
  const std::shared_ptr<const PixelFixList> list = clip.pixelFixes();
  const std::span<const PixelFixEntry> entries = list ? list->userPoints() : std::span<const PixelFixEntry>();
  if (!points) {
    enabled = !entries.empty();
    count = static_cast<int32_t>(entries.size());
    return STATUS_OK;
  }
  if (entries.empty()) return STATUS_OK;
  enabled = true;
  if (count != std::ssize(entries)) return STATUS_INVALID_PARAMETER;
  std::ranges::transform(entries, points, [](const PixelFixEntry& entry) {
    return PixelFixRecord{entry.kind, static_cast<int16_t>(entry.x), static_cast<int16_t>(entry.y)};
  });
  return STATUS_OK;
}

}  // namespace

void K7Z_AAO(ClipHandle* handle, ClipProcessingRecord* record) {
  if (isValid(record)) useClip(handle, [&](LoadedClip& clip) { *record = clip.asShotProcessingRecord(); });
}

void K7Z_AAN(ClipHandle* handle, ClipProcessingRecord* record) {
  if (isValid(record)) useClip(handle, [&](LoadedClip& clip) { *record = clip.defaultProcessingRecord(); });
}

ApiBool K7Z_AAP(ClipHandle* handle, const ClipProcessingRecord* record) {
  return isValid(record) && askClip(handle, [&](LoadedClip& clip) { return clip.saveLook(*record); });
}

uint32_t K7Z_AAT(ClipHandle* handle) {
  const auto generation = [](LoadedClip& clip) { return clip.reader().colorGeneration(); };
  return askClip(handle, generation, COLOR_VERSION_4);
}

int32_t K7Z_ACG(ClipHandle* handle) {
  const auto version = [](LoadedClip& clip) { return clip.metadata().getInt("clip_default_color_version"); };
  return static_cast<int32_t>(askClip(handle, version, COLOR_VERSION_4));
}

const char* K7Z_AAH(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.sidecarPath().c_str(); });
}

ApiBool K7Z_ACK(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.sidecarWasRead(); });
}

ApiBool K7Z_AAQ(ClipHandle* handle, ExposureBlendRecord* blend, uint64_t* track) {
  if (!isValid(blend)) return false;
  uint64_t chosen = 0;
  if (askClip(handle, [&](LoadedClip& clip) { return clip.sidecarBlendSettings(*blend, chosen); })) return true;
  give(track, chosen);
  return false;
}

ApiBool K7Z_AAR(ClipHandle* handle, int32_t mode, const ExposureBlendRecord* blend, uint64_t track) {
  return isValid(blend) &&
         askClip(handle, [&](LoadedClip& clip) { return clip.blendSettingsForTrack(mode, *blend, track); });
}

ApiBool K7Z_ABW(ClipHandle* handle, const char* xmp) {
  return xmp && *xmp &&
         askClip(handle, [&](LoadedClip& clip) { return writeUserInfo(clip.sidecarPath(), kUserInfoName, xmp); });
}

ApiBool K7Z_ABX(ClipHandle* handle, StringSink* xmp) {
  return xmp && askClip(handle, [&](LoadedClip& clip) {
           const std::optional<std::string> text = readUserInfo(clip.sidecarPath(), kUserInfoName);
           if (text) xmp->set(text->c_str());
           return text.has_value();
         });
}

uint32_t K7Z_ACH(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) {
    const std::shared_ptr<const LoadedLut> lut = findLoadedLut(clip.info().look.userLut);
    return lut ? lut->table.edge() : 0;
  });
}

uint64_t K7Z_ACI(ClipHandle* handle, const char* path) {
  if (!handle || !handle->state || !path) return 0;
  return guarded(LutHandle{0}, [&] { return loadCubeLut(path, textOrEmpty(K7Z_AAH(handle))); });
}

ApiBool K7Z_ADD(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.extendedHighlightsEnabled(); });
}

ApiBool K7Z_ADE(ClipHandle* handle, int32_t on) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.setExtendedHighlights((on & 0xFF) != 0); });
}

ApiStatus K7Z_ADA(ClipHandle* handle, uint8_t* enabled, int32_t* count, PixelFixRecord* points, int32_t set) {
  if (!hasExtendedFeatures()) return STATUS_INTERNAL_ERROR;
  return clipStatus(handle, [&](LoadedClip& clip) -> ApiStatus {
    if (!enabled || !count) return STATUS_INVALID_PARAMETER;
    return set ? setClipPixelFixes(clip, *enabled, *count, points) : getClipPixelFixes(clip, *enabled, *count, points);
  });
}
