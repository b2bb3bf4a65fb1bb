/*
 * Decodes single frames from memory and builds pixel-fix lists from pixel-map atoms.
 * decodeRawFrameBuffer parses the atom, describes the frame in a ClipInfo and a metadata store,
 * finds the pixel fixes, merges the host's look over the frame's defaults and runs the decode. The
 * parsed frame points into the atom and into a pooled buffer, so both must outlive the decode.
 */
#include "decode/raw/raw_frame.h"

#include <mutex>

#include "container/format/k7z_format.h"
#include "container/frame/frame_visitor.h"
#include "decode/clip/as_shot_settings.h"
#include "decode/clip/pixel_fix_list.h"
#include "decode/clip/sensor_class.h"
#include "decode/sync/frame_decode.h"
#include "metadata/metadata_store.h"
#include "runtime/buffer_pool.h"
#include "runtime/clip_mutex.h"

namespace k7z {
namespace {

// Flag value 3 gives mode 3 from version 0x602 on and mode 2 before it; flag value 2 gives mode 1.
int32_t exposureModeOf(const VideoFrame& frame) {
  constexpr uint16_t kFirstWithExtendedHighlights = 0x602;
  switch (frame.flags & kVideoExposureBits) {
    case 3: return frame.version() >= kFirstWithExtendedHighlights ? 3 : 2;
    case 2: return 1;
    default: return 0;
  }
}

// The host's look, with the frame's word on what depends on the camera or is switched off in the host's record.
ClipProcessingRecord mergeOver(const ClipProcessingRecord& frame, ClipProcessingRecord host, const SensorInfo& sensor) {
  host.toneMapFlag = frame.toneMapFlag;
  host.hdrModeFlag = frame.hdrModeFlag;
  host.flashingPixelAdjust = frame.flashingPixelAdjust;
  host.maskLineAdjust = frame.maskLineAdjust;
  host.lensCorrection = frame.lensCorrection;
  if (!isLaterColorSensor(sensor)) host.deb = 0;
  // The limits themselves are accepted: 100 and 10000 stay, while 99 is replaced by the frame's
  // value.
  if (host.peakNits < 100 || host.peakNits > 10000) host.peakNits = frame.peakNits;
  if (host.gammaCurve != GAMMA_PRINT_DENSITY_CUSTOM) {
    host.blackLevel = frame.blackLevel;
    host.whiteLevel = frame.whiteLevel;
    host.toneGamma = frame.toneGamma;
  }
  // This reads the host's own switch, so it must come before the line that overwrites cdlEnabled
  // with the frame's.
  if (!host.cdlEnabled) {
    host.cdlSaturation = frame.cdlSaturation;
    std::ranges::copy(frame.cdlSop, host.cdlSop);
  }
  host.cdlEnabled = frame.cdlEnabled;
  return host;
}

bool decodeRawFrame(ByteSpan codecInput, const ClipInfo& frame, const FrameDecodeParams& params) try {
  const ProcessingSettings settings = makeProcessingSettings(params, frame);
  // The settings are made before the lock is taken, and the lock is then held for the whole
  // decode.
  const std::lock_guard lock(globalClipMutex());
  return runFrameDecode(frame, codecInput, params, settings);
} catch (const std::exception&) {
  return false;
}

}  // namespace

ApiStatus parseHeaderFromMemory(ByteSpan atom, VideoFrame& frame) {
  if (!atom.data()) return STATUS_INVALID_PARAMETER;
  if (atom.size() <= kTooShortForAFrame) return STATUS_INVALID_ARGUMENT;
  std::optional<VideoFrame> parsed = VideoFrame::fromBuffer(atom.subspan(kAtomHeadSize));
  if (!parsed) return STATUS_DECODE_FAILED;
  frame = std::move(*parsed);
  return STATUS_OK;
}

bool applyHeaderToClipInfo(VideoFrame& frame, ClipInfo& info, MetadataStore& store, uint32_t decodeLevel) {
  info.look.exposureMode = exposureModeOf(frame);
  info.pixelMapPresent = (frame.flags & kVideoHasPixelMap) != 0;
  if (!FrameVisitor(&info, &store, nullptr, decodeLevel).visitVideoFrame(frame)) return false;
  // Set after the visit, so the frame's own size replaces whatever the visit may have stored.
  info.recording.width = frame.width;
  info.recording.height = frame.height;
  return true;
}

ApiStatus decodeRawFrameBuffer(ByteSpan atom, const FrameDecodeRequest& request, const PixelFixList* pixelFixes) {
  VideoFrame frame;
  if (const ApiStatus status = parseHeaderFromMemory(atom, frame); status != STATUS_OK) return status;
  const PooledArray<uint8_t> codecInput(frame.codecInputCapacity());
  frame.codestreamBuffer = codecInput.span();
  ClipInfo info;
  MetadataStore unwanted;
  // Without a metadata object in the request, a local store takes its place, and the later steps
  // need no null test.
  MetadataStore& store = storeOf(request.metadata) ? *storeOf(request.metadata) : unwanted;
  if (!applyHeaderToClipInfo(frame, info, store, 0)) return STATUS_DECODE_FAILED;

  std::shared_ptr<const PixelFixList> registered;
  // A list from the caller goes first. The registry is asked only for size shifts of 0 and 1; an
  // unknown mode counts as 2 and skips it.
  if (!pixelFixes && sizeShiftOf(request.decodeMode).value_or(2) <= 1) {
    registered = ClipPixelFixRegistry::find(info.recording.clipUuid);
    // A frame that announces a pixel map is not decoded at these sizes until its list has been
    // registered.
    if (!registered && info.pixelMapPresent) return STATUS_NOT_LOADED;
    // `registered` shares ownership until the function returns, which keeps this plain pointer
    // valid during the decode.
    pixelFixes = registered.get();
  }

  // The defaults are read from the full store, so pruning has to wait until they are loaded.
  ClipProcessingRecord record = loadDefaultProcessingRecord(info, store);
  if (request.processing) record = mergeOver(record, *request.processing, info.sensor);
  store.pruneToFrameKeys();

  FrameDecodeParams params;
  const ApiStatus status = translateDecodeRequest(request, record, decodeLimitsOf(info), params);
  if (status != STATUS_OK) return status;
  // Attached only once translateDecodeRequest has succeeded in filling params.
  if (pixelFixes) pixelFixes->attachTo(params.options);
  return decodeRawFrame(frame.codestream(), info, params) ? STATUS_OK : STATUS_DECODE_FAILED;
}

std::shared_ptr<const PixelFixList> buildPixelFixListFromAtom(ByteSpan atom, uint32_t width, uint32_t height) {
  // A shorter atom has no complete head to skip, so the subspan below would start past its end.
  if (atom.size() < kAtomHeadSize) return nullptr;
  const std::optional<PixelMap> map = PixelMap::decode(atom.subspan(kAtomHeadSize));
  return map && map->count() > 0 ? PixelFixList::build({}, *map, width, height) : nullptr;
}

}  // namespace k7z
