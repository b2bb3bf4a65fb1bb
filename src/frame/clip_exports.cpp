/*
 * Opens clips for hosts and answers questions about their timing, metadata, sensor and files. A
 * handle owns a state that exists before any clip is loaded: K7Z_AAB creates it, K7Z_AAE opens a
 * path in it, K7Z_AAF closes the clip and K7Z_AAA frees the handle. Questions go through the
 * helpers of clip_access.h, which answer 0, null or a status if no clip is loaded, while the
 * metadata questions fall back to an empty store.
 */
#include <k7z/clip.h>

#include <algorithm>

#include "codecs/codec_kind.h"
#include "container/clip_probe.h"
#include "container/format/k7z_format.h"
#include "decode/clip/sensor_class.h"
#include "frame/clip_access.h"
#include "metadata/color_science_sets.h"
#include "movie/qrix/movie_probe.h"
#include "runtime/feature_flags.h"

using namespace k7z;

namespace {

// Lives as long as the program, so the references that metadataOf returns stay valid and its
// callers need no null check.
const MetadataStore kNoMetadata;

const MetadataStore& metadataOf(const ClipHandle* handle) {
  const LoadedClip* clip = loadedClip(handle);
  return clip ? clip->metadata() : kNoMetadata;
}

// A null key is looked up as an empty one.
const MetadataItem& itemOf(const ClipHandle* handle, const char* key) {
  return metadataOf(handle).item(textOrEmpty(key));
}

// Without a range the outputs keep what the host had in them. Either output may be null.
bool giveRange(const std::optional<FileRange>& range, uint64_t* offset, uint64_t* size) {
  if (!range) return false;
  give(offset, range->offset);
  give(size, range->size);
  return true;
}

}  // namespace

// ---- Opening and closing ----

ClipKind K7Z_HAJ(const char* path) {
  return guarded<ClipKind>(CLIP_KIND_NONE, [&] { return probeClipKind(textOrEmpty(path), probeMovKind); });
}

ClipHandle* K7Z_AAB() {
  return guarded<ClipHandle*>(nullptr, [] { return new ClipHandle{std::make_unique<ClipState>()}; });
}

// The host owns the result and frees it with K7Z_AAA. Only CLIP_OPEN_ERROR discards the handle;
// with another state it is returned, and K7Z_AAD tells how the load stands. If the creation
// failed, K7Z_AAE answers CLIP_NULL_HANDLE and release() passes on the null.
ClipHandle* K7Z_AAC(const char* path) {
  std::unique_ptr<ClipHandle> handle(K7Z_AAB());
  return K7Z_AAE(handle.get(), path) == CLIP_OPEN_ERROR ? nullptr : handle.release();
}

// An exception while opening becomes CLIP_OPEN_ERROR, the one state on which K7Z_AAC gives up.
ClipLoadState K7Z_AAE(ClipHandle* handle, const char* path) {
  if (!handle || !handle->state) return CLIP_NULL_HANDLE;
  return guardedStatus(CLIP_OPEN_ERROR, [&] { return handle->state->open(textOrEmpty(path)); });
}

ClipLoadState K7Z_AAD(ClipHandle* handle) {
  return handle && handle->state ? handle->state->loadStatus() : ClipLoadState{CLIP_NULL_HANDLE};
}

// Closes the clip but keeps the handle, which still has to go to K7Z_AAA.
void K7Z_AAF(ClipHandle* handle) {
  if (handle && handle->state) handle->state->close();
}

void K7Z_AAA(ClipHandle* handle) { delete handle; }

void K7Z_AAG(ClipHandle* handle) {
  useClip(handle, [](LoadedClip& clip) { clip.reader().releaseCache(); });
}

// ---- Size and timing ----

uint32_t K7Z_AAV(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().width(); });
}

uint32_t K7Z_AAW(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().height(); });
}

uint64_t K7Z_AAX(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().frameCount(); });
}

// 0 means that no clip is loaded, so 1 is a real answer.
uint32_t K7Z_AAL(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().isDualExposure() ? 2u : 1u; });
}

// The compiler does not enforce the 16 in the parameter, so the host has to provide room for the
// whole identifier. It is left untouched if the answer is false.
ApiBool K7Z_AAU(ClipHandle* handle, uint8_t identifier[16]) {
  return identifier && askClip(handle, [&](LoadedClip& clip) {
           std::ranges::copy(clip.info().recording.clipUuid, identifier);
           return true;
         });
}

float K7Z_ABB(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.info().recording.frameRate; });
}

float K7Z_ABC(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().playbackFrameRate(); });
}

// Null if no clip is loaded or the lookup throws, as for the two functions below.
const char* K7Z_ABD(ClipHandle* handle, uint64_t frame) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.timecode(frame); });
}

const char* K7Z_ABE(ClipHandle* handle, uint64_t frame) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.absoluteTimecode(frame); });
}

const char* K7Z_ABF(ClipHandle* handle, uint64_t frame) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.edgeTimecode(frame); });
}

// ---- Metadata ----

uint64_t K7Z_ABH(ClipHandle* handle) { return metadataOf(handle).count(); }

ApiBool K7Z_ABI(ClipHandle* handle, const char* key) { return metadataOf(handle).has(textOrEmpty(key)); }

void K7Z_ABJ(ClipHandle* handle, uint64_t index, StringSink* key) {
  giveText(key, [&] { return metadataOf(handle).keyAt(index); });
}

uint32_t K7Z_ABK(ClipHandle* handle, const char* key) { return itemOf(handle, key).asInt(); }

uint32_t K7Z_ABL(ClipHandle* handle, uint64_t index) { return metadataOf(handle).itemAt(index).asInt(); }

void K7Z_ABM(ClipHandle* handle, const char* key, StringSink* text) {
  giveText(text, [&] { return itemOf(handle, key).asString(); });
}

void K7Z_ABN(ClipHandle* handle, uint64_t index, StringSink* text) {
  giveText(text, [&] { return metadataOf(handle).itemAt(index).asString(); });
}

float K7Z_ABO(ClipHandle* handle, const char* key) { return itemOf(handle, key).asFloat(); }

float K7Z_ABP(ClipHandle* handle, uint64_t index) { return metadataOf(handle).itemAt(index).asFloat(); }

MetadataItemType K7Z_ABQ(ClipHandle* handle, const char* key) { return itemOf(handle, key).type(); }

MetadataItemType K7Z_ABR(ClipHandle* handle, uint64_t index) { return metadataOf(handle).itemAt(index).type(); }

// Without an external store, K7Z_ACF has no change to report, so a null `changed` loses nothing.
ApiStatus K7Z_ABG(ClipHandle* handle, MetadataStoreHandle* store, uint64_t frame) {
  return K7Z_ACF(handle, store, frame, nullptr, nullptr);
}

ApiStatus K7Z_ACF(ClipHandle* handle, MetadataStoreHandle* store, uint64_t frame, MetadataStoreHandle* external,
                  uint8_t* changed) {
  // `store` is required, while `external` may be null, as in the call from K7Z_ABG. Both are
  // checked before the clip, so a bad store is reported even if none is loaded.
  if (!storeOf(store) || !isValidMetadataStoreHandle(external)) return STATUS_BAD_RECORD_HEADER;
  return clipStatus(handle, [&](LoadedClip& clip) {
    bool hasChanged = false;
    const ApiStatus status = clip.reader().readFrameMetadata(frame, *storeOf(store), storeOf(external), &hasChanged);
    // `changed` is written only after a successful read with an external store; otherwise it keeps
    // the host's value.
    if (status == STATUS_OK && external) give(changed, hasChanged);
    return status;
  });
}

// ---- Codec and sensor ----

ApiBool K7Z_ACS(ClipHandle* handle, uint32_t query) {
  return askClip(handle, [&](LoadedClip& clip) {
    switch (query) {
      case CLIP_IS_WAVELET: return clip.info().recording.codecKind == CODEC_WAVELET;
      case CLIP_IS_DCT: return clip.info().recording.codecKind == CODEC_DCT16;
      case CLIP_IS_MONOCHROME: return clip.info().sensor.isMonochrome();
      // With the extended features off, this answers false without asking for the clip's color
      // match.
      case CLIP_HAS_COLOR_MATCH: return hasExtendedFeatures() && clip.colorMatch().get().present;
      // An unknown query looks the same to the host as a plain no.
      default: return false;
    }
  });
}

uint32_t K7Z_ACT(ClipHandle* handle, uint32_t query) {
  // The return type is spelled out because the cases yield both truth values and a count, from
  // which no single type could be deduced.
  return askClip(handle, [&](LoadedClip& clip) -> uint32_t {
    const ClipInfo& info = clip.info();
    switch (query) {
      case SENSOR_IS_EARLY_COLOR: return isEarlyColorSensor(info.sensor);
      // Answers 0 for a movie clip, but also if no clip is loaded, so a host that relies on the
      // negative questions has to check for a clip first.
      case SENSOR_IS_NOT_MOVIE: return !info.isMovieClip();
      case SENSOR_IS_LATER_COLOR: return isLaterColorSensor(info.sensor);
      case SENSOR_IS_NOT_MONOCHROME: return !info.sensor.isMonochrome();
      case SENSOR_IS_COLOR: return isColorSensor(info.sensor);
      case SENSOR_COLOR_SCIENCE_SETS: return clip.reader().colorScienceSetCount();
      default: return 0;
    }
  });
}

// Lists by index the codes that checkColorScienceSet accepts for a trim, as both use
// filterVariantCode. If the clip has no set at `index`, or none is loaded, `code` becomes 0 and
// the name is null. With the extended features off, nothing is written.
const char* K7Z_ACU(ClipHandle* handle, int32_t index, int32_t* code) {
  if (!hasExtendedFeatures() || !code) return nullptr;
  const uint32_t set = askClip(handle, [&](LoadedClip& clip) { return filterVariantCode(clip.info(), index); });
  *code = static_cast<int32_t>(set);
  return set == 0 ? nullptr : filterNameOfColorScienceSet(set);
}

// ---- Files ----

uint64_t K7Z_ABY(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().files().segmentCount(); });
}

const char* K7Z_ABZ(ClipHandle* handle, uint64_t file, uint64_t* frameCount, uint64_t* audioBlockCount) {
  return askClip(handle, [&](LoadedClip& clip) -> const char* {
    const auto segment = clip.reader().files().segmentName(file);
    if (!segment) return nullptr;
    give(frameCount, segment->videoFrameCount);
    give(audioBlockCount, segment->audioBlockCount);
    // The path comes from the clip's own list, since `segment` is a local whose text would be gone
    // after the return. This needs the side files to begin with the segments, in the same order.
    return clip.sideFiles()[file].path.c_str();
  });
}

uint64_t K7Z_ACL(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.sideFiles().size(); });
}

uint32_t K7Z_ACM(ClipHandle* handle, uint64_t index, StringSink* path) {
  // K7Z_ACL answers 0 without a clip, so no index passes the test and the null clip is not
  // dereferenced.
  const SideFile* file = index < K7Z_ACL(handle) ? &loadedClip(handle)->sideFiles()[index] : nullptr;
  // An index past the end still writes the sink, with an empty text, so no old path stays there.
  giveText(path, [&] { return file ? file->path : ""; });
  return file ? file->kind : SIDE_FILE_NONE;
}

ApiBool K7Z_ACA(ClipHandle* handle, uint64_t file, uint64_t track, uint64_t frame, uint64_t* offset, uint64_t* size) {
  return askClip(handle, [&](LoadedClip& clip) {
    return giveRange(clip.reader().frameByteRange(file, streamOfTrack(track), frame), offset, size);
  });
}

ApiBool K7Z_ACC(ClipHandle* handle, uint64_t file, uint64_t block, uint64_t* offset, uint64_t* size) {
  return askClip(handle, [&](LoadedClip& clip) {
    return giveRange(clip.reader().audioBlockByteRange(file, block), offset, size);
  });
}

// Gives the largest audio block as it is, whereas K7Z_AAZ rounds it up to 512. Without a clip the
// outputs stay unwritten.
void K7Z_ACD(ClipHandle* handle, uint64_t* frameSize, uint64_t* audioBlockSize) {
  useClip(handle, [&](LoadedClip& clip) {
    give(frameSize, clip.reader().files().videoBufferSize());
    give(audioBlockSize, clip.reader().files().maxAudioBlockSize());
  });
}

ApiBool K7Z_ACJ(ClipHandle* handle, const uint8_t** header, uint64_t* size) {
  return askClip(handle, [&](LoadedClip& clip) {
    const ClipInfo& info = clip.info();
    // Points into the clip's own info, so the host must not use it once the clip is closed. Other
    // kinds of clip get null here, yet still a size and the answer true.
    give(header, clip.reader().files().kind() == CLIP_KIND_K7Z ? info.rawHeader.data() : nullptr);
    // The newest version is tested first, because it would pass the older test as well.
    give(size, info.headerVersion >= kVersion5 ? 128 : info.headerVersion >= kVersion4 ? 36 : 32);
    return true;
  });
}

ApiStatus K7Z_ADC(ClipHandle* handle, uint64_t frame) {
  return clipStatus(handle, [&](LoadedClip& clip) { return clip.reader().verifyFrame(frame); });
}
