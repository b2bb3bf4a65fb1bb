#include "decode/write/trim_clip.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <optional>

#include "color/lut/lut_registry.h"
#include "container/clip_file_set.h"
#include "container/format/k7z_format.h"
#include "container/write/clip_writer.h"
#include "container/write/frame_rate_table.h"
#include "decode/write/trim_markers.h"
#include "metadata/metadata_store.h"
#include "runtime/binary_file.h"
#include "runtime/clip_mutex.h"
#include "runtime/paths.h"
#include "runtime/replace_file.h"
#include "runtime/shared_file.h"
#include "runtime/text_file.h"

namespace k7z {
namespace {

// Any step may end the trim.
struct TrimFailure {
  TrimCode code;
};

void require(bool condition, TrimCode otherwise) {
  if (!condition) throw TrimFailure{otherwise};
}

ByteBuffer allocate(size_t size) {
  ByteBuffer buffer(size);
  require(buffer.length() != 0, TRIM_OUT_OF_MEMORY);
  return buffer;
}

bool hasTwoStreams(const ClipInfo& info) { return info.look.exposureMode >= 2; }

bool canBeCopied(const ClipInfo& info) {
  // Without the firmware build there is no telling which stream these versions mean by which label.
  const bool unknownOrder = info.headerVersion < kVersion509 && hasTwoStreams(info) && info.firmwareBuild == -1;
  return ClipFormat::isWritableVersion(info.headerVersion) && !unknownOrder;
}

// A clip is described by its first frame: if the copy's did not parse, none of the frames after it could be reached.
// So the first frame of the range, of each stream, is parsed as an open of the copy will parse it.
bool firstFrameParses(ClipReader& reader, uint64_t frame) {
  const ClipInfo& info = reader.info();
  const auto parses = [&](ClipFileSet& files, VideoStream stream) {
    ClipInfo frameInfo;
    frameInfo.headerVersion = info.headerVersion;
    frameInfo.cameraModelId = info.cameraModelId;
    frameInfo.look.exposureMode = info.look.exposureMode;
    return files.readFrameInfo(frame + 1, frameInfo, stream);
  };
  return reader.withFiles([&](ClipFileSet& files) {
    return parses(files, VideoStream::A) && (!hasTwoStreams(info) || parses(files, VideoStream::B));
  });
}

ClipFormat formatOfCopy(ClipReader& reader, const TrimRequest& request, bool withAudio) {
  const ClipInfo& info = reader.info();
  ClipFormat format = ClipFormat::like(info);
  format.fixedStreamOrder = true;  // as the source's reader hands them over
  if (withAudio) format.addAudioLike(info, info.audioChannelFlags);
  format.frameRate = frameRateTableEntry(request.frameRateIndex, format.frameRate);
  format.markers = trimMarkers(reader, request.firstFrame, request.lastFrame);
  format.colorScienceSet = findColorScienceSet(request.colorScienceSet);
  format.pixelMapAtom = reader.withFiles([](ClipFileSet& files) { return files.readPixelMapAtom(); });
  require(!info.pixelMapPresent || !format.pixelMapAtom.empty(), TRIM_READ_FAILED);
  return format;
}

// Reads the frames of one stream into a buffer that has room for the atom's head in front.
class FrameSource {
 public:
  FrameSource(ClipReader& reader, VideoStream stream)
      : reader_(reader), stream_(stream), buffer_(allocate(kAtomHeadSize + reader.files().videoBufferSize())) {}

  FrameAtom read(uint64_t frame) {
    const size_t size = reader_.readRawFrame(stream_, frame, buffer_.writableBytes().subspan(kAtomHeadSize));
    require(size != 0, TRIM_READ_FAILED);
    return {buffer_.bytes().first(kAtomHeadSize + size)};
  }

 private:
  ClipReader& reader_;
  const VideoStream stream_;
  ByteBuffer buffer_;
};

// Cuts the sound of a range of frames into new blocks of about a second, each under the source's first block header.
class AudioCopy {
 public:
  AudioCopy(ClipReader& reader, uint64_t firstFrame, uint64_t frameCount)
      : reader_(reader), headSize_(audioBlockHeaderSize(reader.info().headerVersion)) {
    const ClipRecordingInfo& recording = reader.info().recording;
    const double samplesPerFrame =
        kAudioSampleRate / (static_cast<double>(recording.frameRateNumerator) / recording.frameRateDenominator);
    framesPerChunk_ = ceilDiv<uint64_t>(recording.frameRateNumerator, recording.frameRateDenominator);
    samplesPerChunk_ = roundTo<uint64_t>(samplesPerFrame * static_cast<double>(framesPerChunk_));

    const uint64_t total = reader.files().totalAudioSamples();
    position_ = std::min(roundTo<uint64_t>(samplesPerFrame * static_cast<double>(firstFrame)), total);
    remaining_ = std::min(audioSamplesAtFrame(reader.info(), frameCount), total - position_);

    buffer_ = allocate(blockSize(std::min(samplesPerChunk_, remaining_)));
    const MutableByteSpan head = buffer_.writableBytes().first(headSize_).subspan(kAtomHeadSize);
    const size_t read = reader.withFiles([&](ClipFileSet& files) { return files.readRawAudioBlock(1, head); });
    require(read == head.size(), TRIM_READ_FAILED);
  }

  void keepUpWith(uint64_t framesWritten, ClipWriter& writer) {
    if (framesWritten % framesPerChunk_ == 0 && remaining_ != 0) copyChunk(writer);
  }

  void copyRest(ClipWriter& writer) {
    while (remaining_ != 0) copyChunk(writer);
  }

 private:
  size_t blockSize(uint64_t samples) const {
    return headSize_ + samples * reader_.info().audioChannelCount * kAudioWordSize;
  }

  void copyChunk(ClipWriter& writer) {
    const uint64_t count = std::min(samplesPerChunk_, remaining_);
    const MutableByteSpan block = buffer_.writableBytes().first(blockSize(count));
    require(reader_.readAudioSamples(position_, count, block.subspan(headSize_)) == count, TRIM_AUDIO_READ_FAILED);
    require(writer.writeAudioBlock(block), TRIM_WRITE_FAILED);
    position_ += count;
    remaining_ -= count;
  }

  ClipReader& reader_;
  const size_t headSize_;
  uint64_t framesPerChunk_;
  uint64_t samplesPerChunk_;
  uint64_t position_;  // samples of each channel
  uint64_t remaining_;
  ByteBuffer buffer_;
};

// Gives empty texts if there is no start.
class NewTimecode {
 public:
  NewTimecode(const std::string& start, const ClipFormat& format) {
    const auto rate = roundTo<uint64_t>(static_cast<double>(format.frameRate.numerator) / format.frameRate.denominator);
    if (!start.empty()) timecode_.emplace().parse(start, rate, format.version < kVersion5);
  }

  std::string at(uint64_t frame) const { return timecode_ ? timecode_->textAt(frame) : std::string(); }

 private:
  std::optional<Timecode> timecode_;
};

// The text of the camera's LUT file, which a copy takes along. Read whole before anything is written, so that a file
// that is gone or cannot be read leaves nothing behind. A file of its name in the target folder is the host's, or
// another clip's LUT, and is never replaced: one that holds the same text serves the copy as it is, and any other, or
// one that cannot be read, fails the copy before anything is written. Copies into one folder share the file: on disk
// each holds it while it runs, and one that fails removes the file that it wrote only while no other copy holds it and
// the folder holds nothing else, which could be a clip that names it.
class LutCopy {
 public:
  LutCopy(LutHandle handle, const std::string& clipPath) {
    const std::shared_ptr<const LoadedLut> lut = findLoadedLut(handle);
    if (!lut) return;
    target_ = siblingPath(clipPath, safeFileName(lut->fileName));
    // A frame saved beside its clip finds the LUT there already.
    if (isSameFile(lut->fileName, target_)) return;
    WholeFile file = readWholeFile(lut->fileName, TextFile::kMaxSize);
    require(file.state == WholeFile::State::Loaded && !file.bytes.empty(), TRIM_READ_FAILED);
    text_ = std::move(file.bytes);
    holdTarget();
  }

  // Writes the file, unless the folder has it already, and otherwise holds the one there.
  void write() {
    if (text_.empty()) return;
    for (int attempt = 0; attempt < kAttempts && !hold_.isHeld(); ++attempt) {
      NewFileDetails details;
      const NewFile written = writeNewFile(target_, text_, &details);
      if (written == NewFile::OnDisk) made_ = MadeFile{target_, details.identity};
      if (written != NewFile::NotWritten) return;
      // Another copy may have written it since it was looked for.
      require(details.nameTaken, TRIM_WRITE_FAILED);
      holdTarget();
    }
    require(hold_.isHeld(), TRIM_WRITE_FAILED);
  }

  // Removes the file that `write` made on disk, for a copy that left no clip to go with it, unless another copy may
  // rely on it: one that holds it, or anything else in the folder, which may be a copy that has finished, under any
  // name that a still may have. A folder that cannot be listed keeps it too.
  void remove() const {
    if (!made_) return;
    const auto holdsNothingElse = [&] {
      return folderOnDiskHoldsOtherThan(directoryPart(target_), fileNamePart(target_)) == 0;
    };
    removeUnsharedFile(*made_, holdsNothingElse);
  }

 private:
  // A file that appears at the name, or that another copy removes, between a look and a write sends the copy round
  // once more. Something else that keeps the name, as a link that leads nowhere does, ends it after a few rounds.
  static constexpr int kAttempts = 4;

  void holdTarget() {
    const SharedFileHold::Found found = hold_.hold(target_, text_);
    require(found == SharedFileHold::Found::Held || found == SharedFileHold::Found::Missing, TRIM_WRITE_FAILED);
  }

  std::string target_;
  std::string text_;
  SharedFileHold hold_;
  std::optional<MadeFile> made_;
};

// Whether a clip that a failed copy has left opens with a frame at least. One that cannot be read, or not for want of
// memory, may yet open, and counts as one that does.
bool opensWithAFrame(const std::string& path) noexcept try {
  ClipFileSet files;
  ClipInfo info;
  MetadataStore store;
  const std::lock_guard lock(globalClipMutex());
  const OpenResult result = files.open(path, info, store);
  return result == OPEN_OK ? files.videoFrameCount() != 0 : result != OPEN_BAD_FILE;
} catch (...) {
  return true;
}

// The copy of the range, set up and checked as far as that can be done before anything is written. What it begins
// with is read here: the first frame, the pixel map and the first audio block.
class RangeCopy {
 public:
  RangeCopy(ClipReader& reader, const TrimRequest& request)
      : request_(request),
        frameCount_(request.lastFrame - request.firstFrame + 1),
        withAudio_(request.withAudio && reader.files().totalAudioSamples() != 0),
        writer_(request.path, formatOfCopy(reader, request, withAudio_)),
        absolute_(request.startAbsoluteTimecode, writer_.format()),
        edge_(request.startEdgeTimecode, writer_.format()),
        first_(reader, VideoStream::A) {
    if (hasTwoStreams(reader.info())) second_.emplace(reader, VideoStream::B);
    // A clip cannot begin with a frame that the writer would refuse either.
    require(writer_.canBeginWith(read(0)), TRIM_READ_FAILED);
    if (withAudio_) audio_.emplace(reader, request.firstFrame, frameCount_);
  }

  void run(FunctionRef<bool(uint64_t frame)> onFrame) {
    bool stopped = false;
    for (uint64_t n = 0; n < frameCount_ && !stopped; ++n) {
      // The first frame is still in the buffers from the check.
      const FrameWrite written = writer_.writeVideoFrame(n == 0 ? frame_ : read(n));
      // The writer takes every frame that a clip can hold, so one that it refuses is damaged.
      require(!written.refused, TRIM_READ_FAILED);
      require(written.stored, TRIM_WRITE_FAILED);
      if (audio_) audio_->keepUpWith(n + 1, writer_);
      stopped = !onFrame(request_.firstFrame + n);
    }
    if (audio_ && !stopped) audio_->copyRest(writer_);
    require(writer_.close(), TRIM_WRITE_FAILED);
  }

  // Makes the copy's first file now, before anything else is written beside it.
  void begin() {
    const FrameWrite made = writer_.begin(frame_);
    require(!made.refused, TRIM_READ_FAILED);
    require(made.stored, TRIM_WRITE_FAILED);
  }

  // After a failure: closes the copy, and on disk removes it unless it opens, as a header alone or with a frame that
  // is torn, or that a scan cannot trust, would not. True if some file of it is left.
  bool keepIfItOpens() {
    static_cast<void>(writer_.close());
    if (!writer_.filesOnDisk().empty() && !opensWithAFrame(writer_.filesOnDisk().front().path))
      writer_.removeFilesOnDisk();
    return !writer_.filesOnDisk().empty() || writer_.madeFilesThroughHost();
  }

 private:
  // The n-th frame of the range, which stays valid until the next read.
  const FrameAtoms& read(uint64_t n) {
    const uint64_t source = request_.firstFrame + n;
    frame_ = {.first = first_.read(source), .absoluteTimecode = absolute_.at(n), .edgeTimecode = edge_.at(n)};
    if (second_) frame_.second = second_->read(source);
    return frame_;
  }

  const TrimRequest& request_;
  const uint64_t frameCount_;
  const bool withAudio_;
  ClipWriter writer_;
  const NewTimecode absolute_;
  const NewTimecode edge_;
  FrameSource first_;
  std::optional<FrameSource> second_;
  FrameAtoms frame_;
  std::optional<AudioCopy> audio_;
};

}  // namespace

TrimCode trimClip(ClipReader& reader, const TrimRequest& request, FunctionRef<bool(uint64_t frame)> onFrame) noexcept
    try {
  const ClipInfo& info = reader.info();
  if (!canBeCopied(info) || info.recording.frameRateNumerator == 0) return TRIM_UNSUITABLE;
  if (!isFrameRateIndexAllowed(request.frameRateIndex, info.recording.frameRate)) return TRIM_BAD_FRAME_RATE;
  if (request.path.empty()) return TRIM_BAD_TARGET;
  if (!firstFrameParses(reader, request.firstFrame)) return TRIM_READ_FAILED;
  RangeCopy copy(reader, request);
  LutCopy lut(info.look.userLut, request.path);
  try {
    // On disk the clip takes its name first, so that a copy whose name is taken writes no LUT file either. A host's
    // IoInterface, which can remove nothing, is given the LUT first, since a clip without it could not be taken back.
    if (!hasIoInterface()) copy.begin();
    lut.write();
    copy.run(onFrame);
  } catch (...) {
    // The LUT goes with the clip: where none is left, neither is the LUT that the copy made.
    if (!copy.keepIfItOpens()) lut.remove();
    throw;
  }
  return TRIM_FINISHED;
} catch (const TrimFailure& failure) {
  return failure.code;
} catch (const std::bad_alloc&) {
  return TRIM_OUT_OF_MEMORY;
} catch (...) {
  return TRIM_WRITE_FAILED;
}

}  // namespace k7z
