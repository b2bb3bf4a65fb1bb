/*
 * Gathers what belongs to one open clip around its reader and hands it out until the clip is
 * closed. open() finds the side files, builds the object, then has adoptSidecar lay the sidecar's
 * look, frame rate and pixel mask over it; a side file, sidecar or look table that cannot be read
 * makes it give null. The as-shot settings stay fixed from then on, while defaultProcessingRecord
 * reads the sidecar afresh over a copy of them. Each table or file that a look names is remembered
 * by its handle, which is how saveLook can store the file later.
 */
#include "decode/clip/loaded_clip.h"

#include <algorithm>

#include "color/lut/lut_registry.h"
#include "color/settings/processing_record.h"
#include "decode/clip/as_shot_settings.h"
#include "decode/tracks/marker_track.h"
#include "metadata/sidecar/sidecar.h"
#include "metadata/sidecar/sidecar_document.h"
#include "runtime/feature_flags.h"

namespace k7z {
namespace {

ClipProcessingRecord loadAsShotSettings(const ClipReader& reader) {
  const MetadataStore& store = reader.metadata();
  ClipProcessingRecord record = loadDefaultProcessingRecord(reader.info(), store);
  // Only a value of 1 sets this flag; 2 is what ClipReader takes for dual exposure, and it leaves
  // the flag off.
  record.hdrModeFlag = hasExtendedFeatures() && store.getInt("hdr_mode") == 1;
  if (const LutHandle lut = reader.info().look.userLut; findLoadedLut(lut)) {
    record.creativeLut = lut;
    record.creativeLutEnabled = store.getInt("3d_lut_default_enabled") != 0;
  }
  return record;
}

}  // namespace

// Members are initialised in the order of their declaration, not of this list, so reader_ must
// stay declared ahead of all that reads through it, and asShotSettings_ ahead of lookSettings_,
// which starts as its copy.
LoadedClip::LoadedClip(std::shared_ptr<ClipReader> reader, const std::string& path, std::vector<SideFile> sideFiles)
    : reader_(std::move(reader)),
      sideFiles_(std::move(sideFiles)),
      audio_(*reader_),
      motionTrack_(*reader_),
      dataTrack_(*reader_),
      sidecarPath_(deriveSidecarPath(*reader_, path)),
      asShotSettings_(loadAsShotSettings(*reader_)),
      lookSettings_(asShotSettings_) {}

std::unique_ptr<LoadedClip> LoadedClip::open(std::shared_ptr<ClipReader> reader, const std::string& path) {
  // This has to come before the constructor call, which moves the reader away.
  std::optional<std::vector<SideFile>> sideFiles = findSideFiles(*reader, path);
  if (!sideFiles) return nullptr;
  std::unique_ptr<LoadedClip> clip(new LoadedClip(std::move(reader), path, std::move(*sideFiles)));
  return clip->adoptSidecar() ? std::move(clip) : nullptr;
}

bool LoadedClip::adoptSidecar() {
  const SidecarDocument sidecar(sidecarPath_);
  if (sidecar.unreadable()) return false;
  // The camera's table was read a moment ago, by this open.
  const LookRead look = readLookOver(sidecar, lookSettings_, lookLut_, reader_->info().look.userLut);
  if (look == LookRead::LutUnreadable) return false;
  sidecarRead_ = look == LookRead::Read;
  // A sidecar without looks is passed over as a whole: its frame rate and pixel mask are not read
  // and it is not listed, but the camera's pixel map still applies.
  if (!sidecarRead_) {
    loadPixelFixes({});
    return true;
  }

  sideFiles_.push_back({SIDE_FILE_TEXT, sidecar.source()});
  // A look that keeps the camera's table adds nothing, since findSideFiles has listed that file
  // already. A handle without a table finds no LUT here, so its file is not listed either.
  if (lookSettings_.creativeLut != asShotSettings_.creativeLut)
    if (const auto lut = findLoadedLut(lookSettings_.creativeLut)) sideFiles_.push_back({SIDE_FILE_LUT, lut->fileName});
  // setFrameRate may be called only during loading, and open() has not yet given the clip to
  // anyone. A zero in either part leaves the reader's own rate.
  if (const auto rate = readFrameRateOverride(sidecar); rate && rate->numerator > 0 && rate->denominator > 0)
    reader_->setFrameRate(rate->numerator, rate->denominator);
  // Kept in a local because the span passed on below points into it. A mask that is not enabled
  // counts as no user points.
  const PixelMask mask = readPixelMask(sidecar).value_or(PixelMask());
  loadPixelFixes(mask.enabled ? mask.pixels : std::span<const PixelFixEntry>());
  return true;
}

const std::vector<FrameItemRecord>& LoadedClip::frameItems() {
  // Built at the first request; threads that ask at the same time wait for that one build.
  std::call_once(frameItemsRead_, [this] { frameItems_ = buildFrameItems(*reader_); });
  return frameItems_;
}

// ---- Timecodes ----

const char* LoadedClip::keepText(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  // Inserting into a std::set does not move its other elements, and nothing is erased from this
  // one, so earlier pointers stay valid. Asking for the same text again gives the same pointer.
  return keptTexts_.update([&](std::set<std::string>& texts) { return texts.insert(*text).first->c_str(); });
}

const char* LoadedClip::edgeTimecode(uint64_t frame) { return keepText(reader_->files().edgeTimecode(frame + 1)); }

const char* LoadedClip::absoluteTimecode(uint64_t frame) {
  return keepText(reader_->files().absoluteTimecode(frame + 1));
}

const char* LoadedClip::timecode(uint64_t frame) {
  return metadata().getInt("user_timecode_preference") == 0 ? edgeTimecode(frame) : absoluteTimecode(frame);
}

// ---- Looks ----

LoadedClip::LookRead LoadedClip::readLookOver(const SidecarDocument& sidecar, ClipProcessingRecord& record,
                                              HeldLut& creativeLut, LutHandle lutReadThisOpen) {
  bool extendedHighlights = extendedHighlights_;
  std::optional<UnloadedLut> unloaded;
  const bool hasLooks = readLooks(sidecar, record, &extendedHighlights, creativeLut, lutReadThisOpen, &unloaded) !=
                        LookReadResult::NoLooks;
  // The switch belongs to the clip, not to the record, so defaultProcessingRecord can also change
  // it while the clip is in use.
  if (hasLooks) setExtendedHighlights(extendedHighlights);
  clampProcessingRecord(record);
  // The look keeps its file, which a save stores; the handle names no table, so a decode applies none.
  if (unloaded) {
    record.creativeLut = handleWithoutTable(unloaded->file);
    record.creativeLutEnabled = unloaded->enabled;
  } else {
    noteLutFile(record.creativeLut);
  }
  // An unreadable table outranks a look that was otherwise read, so that adoptSidecar refuses the
  // clip.
  return creativeLut.sawUnreadableFile() ? LookRead::LutUnreadable : hasLooks ? LookRead::Read : LookRead::NoLooks;
}

void LoadedClip::noteLutFile(LutHandle handle) {
  const std::shared_ptr<const LoadedLut> lut = findLoadedLut(handle);
  if (!lut) return;
  givenLutFiles_.update([&](GivenLutFiles& given) {
    if (given.files.contains(handle)) return;
    const LutFile file{lut->fileName, lut->table.edge()};
    // The versions of one file share its name.
    if (!given.latest || *given.latest != file) given.latest = std::make_shared<const LutFile>(file);
    given.files.emplace(handle, given.latest);
  });
}

LutHandle LoadedClip::handleWithoutTable(const LutFile& file) {
  // Apart from the registry's, which count up from 1, so that none ever names a table.
  static std::atomic<LutHandle> nextHandle = LutHandle{1} << 63;
  // Search and insertion share one lock, so two threads that bring the same file get the same
  // handle. at() cannot miss, because a handle enters `files` before it enters `withoutTable`.
  return givenLutFiles_.update([&](GivenLutFiles& given) {
    for (const LutHandle handle : given.withoutTable)
      if (*given.files.at(handle) == file) return handle;
    const LutHandle handle = nextHandle++;
    given.files.emplace(handle, std::make_shared<const LutFile>(file));
    given.withoutTable.push_back(handle);
    return handle;
  });
}

void LoadedClip::keepLatestLookLut(HeldLut lut) {
  if (!lut.handle()) return;
  std::vector<HeldLut> dropped;  // Released once the lock is given back, which may free a table.
  latestLookLuts_.update([&](std::vector<HeldLut>& held) {
    // A table already held moves to the back instead of taking a second place. With handles 1, 2,
    // 3, 4 held, giving 2 again leaves 1, 3, 4, 2; giving 5 after that drops 1 and leaves 3, 4, 2,
    // 5.
    const auto same = std::ranges::find(held, lut.handle(), &HeldLut::handle);
    if (same != held.end()) {
      dropped.push_back(std::move(*same));
      held.erase(same);
    }
    held.push_back(std::move(lut));
    if (held.size() > kLatestLookLuts) {
      dropped.push_back(std::move(held.front()));
      held.erase(held.begin());
    }
  });
}

ClipProcessingRecord LoadedClip::defaultProcessingRecord() {
  ClipProcessingRecord record = asShotSettings_;
  HeldLut creativeLut;
  // Nothing more of the look, or none of it, if unreadable.
  readLookOver(SidecarDocument(sidecarPath_), record, creativeLut);
  // The local hold would otherwise end with this function, and the record could name a table that
  // is already gone.
  keepLatestLookLut(std::move(creativeLut));
  return record;
}

bool LoadedClip::saveLook(ClipProcessingRecord record) const {
  const int32_t lowest = reader_->colorGeneration();
  const int32_t highest = info().hasGradeRecord() ? COLOR_VERSION_5 : COLOR_VERSION_4;
  // A version below the clip's lowest is raised to it; another is capped at COLOR_VERSION_4, or at
  // COLOR_VERSION_5 if the clip has a grade record. The record is a copy, so the caller's settings
  // keep their version.
  record.colorVersion = record.colorVersion < lowest ? lowest : std::min(record.colorVersion, highest);
  const bool extendedHighlightsOff = reader_->hasExtendedHighlights() && !extendedHighlights_;
  // The shared pointer copied out keeps the file's name alive after the lock is given back. A
  // handle that no look of this clip has named gives null.
  const std::shared_ptr<const LutFile> lut = givenLutFiles_.update([&](GivenLutFiles& given) {
    const auto found = given.files.find(record.creativeLut);
    return found == given.files.end() ? nullptr : found->second;
  });
  return writeLooks(sidecarPath_, record, extendedHighlightsOff, lut.get()) == LookWriteResult::Saved;
}

bool LoadedClip::sidecarBlendSettings(ExposureBlendRecord& blend, uint64_t& track) const {
  const BlendChoice choice = readBlendSettings(sidecarPath_, blend);
  if (choice == BlendChoice::Blend) {
    clampBias(blend);
    return true;
  }
  // Whatever is not TrackX, a sidecar that makes no choice included, comes out as track 0.
  track = choice == BlendChoice::TrackX;
  return false;
}

bool LoadedClip::blendSettingsForTrack(int32_t mode, const ExposureBlendRecord& blend, uint64_t track) const {
  if (!reader_->isDualExposure()) return false;
  if (mode == SHOW_ONE_TRACK)
    return track <= 1 &&
           writeBlendSettings(sidecarPath_, blend, track == 0 ? BlendChoice::TrackA : BlendChoice::TrackX);
  // A bias outside -1 to 1 is refused here, whereas sidecarBlendSettings clamps one that it reads.
  const bool isSound = (blend.method == BLEND_DUVEX || blend.method == BLEND_VELMOTION) && std::abs(blend.bias) <= 1;
  return mode == SHOW_BLEND && isSound && writeBlendSettings(sidecarPath_, blend, BlendChoice::Blend);
}

bool LoadedClip::setExtendedHighlights(bool on) {
  if (!reader_->hasExtendedHighlights()) return false;
  extendedHighlights_ = on;
  return true;
}

// ---- Pixel fixes ----

void LoadedClip::loadPixelFixes(std::span<const PixelFixEntry> userPoints) {
  // A list registered under the same identifier wins over the points in the sidecar, so a clip
  // opened again keeps what setClipPixelFixes gave an earlier handle.
  if (auto registered = ClipPixelFixRegistry::find(info().recording.clipUuid))
    return pixelFixes_.set(std::move(registered));
  buildPixelFixes(userPoints, false);
}

void LoadedClip::setClipPixelFixes(std::span<const PixelFixEntry> userPoints) { buildPixelFixes(userPoints, true); }

void LoadedClip::buildPixelFixes(std::span<const PixelFixEntry> userPoints, bool replace) {
  if (userPoints.empty() && !info().pixelMapPresent) return pixelFixes_.set(nullptr);
  auto list = PixelFixList::build(userPoints, info().pixelMap, reader_->width(), reader_->height());
  // At loading, `replace` is false and a list that another thread has registered since the lookup
  // stays in the registry. This clip uses its own list either way.
  ClipPixelFixRegistry::store(info().recording.clipUuid, list, replace);
  pixelFixes_.set(std::move(list));
}

}  // namespace k7z
