#pragma once

#include <k7z/look.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "color/math/matrix.h"
#include "decode/clip/clip_reader.h"
#include "decode/clip/pixel_fix_list.h"
#include "decode/clip/side_files.h"
#include "decode/tracks/clip_audio.h"
#include "decode/tracks/data_track.h"
#include "decode/tracks/motion_track.h"
#include "metadata/sidecar/sidecar.h"
#include "runtime/synchronized.h"

namespace k7z {

// Gains that bring a clip's colour to that of another.
struct ColorMatch {
  bool present = false;
  bool enabled = false;
  Matrix3 matrix = Matrix3::identity();
};

// An open clip and all that is gathered around it: side files, looks, audio and tracks. Threads may share it.
class LoadedClip {
 public:
  // Null when the clip's sidecar, or a .cube file that its look names, is there but cannot be read: the clip would
  // show another picture or play at another rate. So is one of its side files, which the list would leave out.
  static std::unique_ptr<LoadedClip> open(std::shared_ptr<ClipReader> reader, const std::string& path);

  ClipReader& reader() const { return *reader_; }
  // For work that may go on after the clip is closed.
  std::shared_ptr<ClipReader> sharedReader() const { return reader_; }
  const ClipInfo& info() const { return reader_->info(); }
  const MetadataStore& metadata() const { return reader_->metadata(); }
  // The media files come first, in order.
  const std::vector<SideFile>& sideFiles() const { return sideFiles_; }

  const ClipAudio& audio() const { return audio_; }
  const MotionTrack& motionTrack() const { return motionTrack_; }
  DataTrack& dataTrack() { return dataTrack_; }
  const std::vector<FrameItemRecord>& frameItems();

  // Null past the last frame. The texts last as long as the clip.
  const char* edgeTimecode(uint64_t frame);
  const char* absoluteTimecode(uint64_t frame);
  const char* timecode(uint64_t frame);

  // ---- Looks ----

  const ClipProcessingRecord& asShotProcessingRecord() const { return asShotSettings_; }
  // With the sidecar's look as it was at the open: the settings of a decode that brings none.
  const ClipProcessingRecord& lookSettings() const { return lookSettings_; }
  // With the sidecar's look as it is now.
  ClipProcessingRecord defaultProcessingRecord();
  bool saveLook(ClipProcessingRecord record) const;

  const std::string& sidecarPath() const { return sidecarPath_; }
  bool sidecarWasRead() const { return sidecarRead_; }
  // True if the sidecar chooses a blend; otherwise `track` is the exposure that it chooses.
  bool sidecarBlendSettings(ExposureBlendRecord& blend, uint64_t& track) const;
  bool blendSettingsForTrack(int32_t mode, const ExposureBlendRecord& blend, uint64_t track) const;

  bool extendedHighlightsEnabled() const { return reader_->hasExtendedHighlights() && extendedHighlights_; }
  bool setExtendedHighlights(bool on);

  Synchronized<ColorMatch>& colorMatch() { return colorMatch_; }

  // Null if nothing is to be repaired.
  std::shared_ptr<const PixelFixList> pixelFixes() const { return pixelFixes_.get(); }
  // Replaces the user's points; those of the camera's pixel map stay.
  void setClipPixelFixes(std::span<const PixelFixEntry> userPoints);

 private:
  LoadedClip(std::shared_ptr<ClipReader> reader, const std::string& path, std::vector<SideFile> sideFiles);

  enum class LookRead { NoLooks, Read, LutUnreadable };
  // `creativeLut` holds the table that the record names. A look whose file gives no table names it by a handle of
  // givenLutFiles_ without one. `lutReadThisOpen` is as holdLookLut takes it.
  LookRead readLookOver(const SidecarDocument& sidecar, ClipProcessingRecord& record, HeldLut& creativeLut,
                        LutHandle lutReadThisOpen = 0);
  void keepLatestLookLut(HeldLut lut);
  // Notes the file of the table that `handle` names, if any.
  void noteLutFile(LutHandle handle);
  LutHandle handleWithoutTable(const LutFile& file);
  // Reads the sidecar once for all that the open takes from it. False if it or its look's table cannot be read.
  [[nodiscard]] bool adoptSidecar();
  void loadPixelFixes(std::span<const PixelFixEntry> userPoints);
  void buildPixelFixes(std::span<const PixelFixEntry> userPoints, bool replace);
  const char* keepText(const std::optional<std::string>& text);

  const std::shared_ptr<ClipReader> reader_;
  std::vector<SideFile> sideFiles_;
  const ClipAudio audio_;
  const MotionTrack motionTrack_;
  DataTrack dataTrack_;
  std::once_flag frameItemsRead_;
  std::vector<FrameItemRecord> frameItems_;
  Synchronized<std::set<std::string>> keptTexts_;

  const std::string sidecarPath_;
  bool sidecarRead_ = false;
  const ClipProcessingRecord asShotSettings_;
  ClipProcessingRecord lookSettings_;
  // The creative LUT of lookSettings_, for as long as the clip is open.
  HeldLut lookLut_;
  // Those of the last kLatestLookLuts distinct tables that defaultProcessingRecord gave out, the latest last. A look
  // whose file is rewritten again and again, as one being graded elsewhere is, keeps a few tables and not every one.
  static constexpr size_t kLatestLookLuts = 4;
  Synchronized<std::vector<HeldLut>> latestLookLuts_;
  // The file of each creative LUT that the clip's looks have named, so that a save stores it when the record's table
  // is not at hand: one let go since, or none, for a look whose file gave no table. That gets a handle that names no
  // table, one for each file. Each version of a file takes a few dozen bytes here, for as long as the clip is open.
  struct GivenLutFiles {
    std::map<LutHandle, std::shared_ptr<const LutFile>> files;
    std::vector<LutHandle> withoutTable;
    std::shared_ptr<const LutFile> latest;  // of a table
  };
  mutable Synchronized<GivenLutFiles> givenLutFiles_;
  std::atomic<bool> extendedHighlights_ = true;
  Synchronized<ColorMatch> colorMatch_;
  Synchronized<std::shared_ptr<const PixelFixList>> pixelFixes_;
};

}  // namespace k7z
