/*
 * Turns a camera's header atom and the caller's buffers into calls on the segment writer, writer_.
 * create() derives the format and the name of the clip from the header, makes its folder and
 * builds the object with the path of segment 1. The write methods then cut the atom out of a
 * buffer by its size word, pass it on and translate the outcome into a ClipWriterStatus. finish()
 * takes the object from its owner and closes it, which reports whether the end of the clip was
 * written.
 */
#include "container/write/clip_file_writer.h"

#include <stdexcept>

#include "codecs/codec_kind.h"
#include "container/atom_visitors.h"
#include "container/format/clip_header_atom.h"
#include "container/format/k7z_format.h"
#include "container/write/parameter_block.h"
#include "runtime/ascii.h"
#include "runtime/paths.h"

namespace k7z {
namespace {

// The atom that a buffer begins with. Nothing if its size is 0 or more than the buffer holds.
std::optional<FrameAtom> atomIn(ByteSpan buffer) {
  // A buffer of fewer than 4 bytes counts as size 0. The flag bit is split off the size:
  // 0x80001000 means 4096 bytes of a dropped frame. The returned bytes still have the flag in
  // them.
  const uint32_t sizeWord = buffer.size() >= 4 ? readBigEndian32(buffer.data()) : 0;
  const uint32_t size = sizeWord & ~kDroppedFrameFlag;
  if (size == 0 || size > buffer.size()) return std::nullopt;
  return FrameAtom{buffer.first(size), size != sizeWord};
}

bool isPadded(ByteSpan buffer) { return !buffer.empty() && buffer.size() % kAtomAlignment == 0; }

ClipWriterStatus statusOf(bool written) { return written ? CLIP_WRITER_OK : CLIP_WRITER_WRITE_FAILED; }

// A stereo rig names each of its cameras by the first letter of its second position byte and its own position.
char positionLetterOf(const ClipHeaderAtom& header) {
  if (header.stereoCode <= 1) return header.cameraPositionLetter != 0 ? header.cameraPositionLetter : 'C';
  for (const char letter : {static_cast<char>(header.headerFlagByte), header.cameraPositionLetter})
    if (ascii::isUpper(letter)) return letter;
  return 'C';
}

ClipName buildClipName(const ClipHeaderAtom& header, const NewClip& clip) {
  const std::string suffix(header.idBytes.begin(), header.idBytes.end());
  return ClipName::build(header.fileName.empty() ? 'A' : header.fileName[0], static_cast<uint32_t>(clip.reelNumber),
                         static_cast<uint32_t>(clip.clipNumber), positionLetterOf(header), suffix);
}

// Before version 5 a header only counts its channels.
uint32_t channelMaskOf(const ClipHeaderAtom& header) {
  if (header.version() >= kVersion5) return header.channelMask;
  uint32_t mask = 0;
  // Four bits per channel: 2 channels give 0x11, 4 give 0x1111. Beyond 8 the top bits fall out and
  // the mask stays 0x11111111.
  for (int channel = 0; channel < header.audioChannelCount; ++channel) mask = mask << 4 | 1;
  return mask;
}

ClipFormat formatOf(const ClipHeaderAtom& header, const NewClip& clip) {
  ClipInfo info;
  HeaderInfoVisitor{info}.visitClipHeader(header);
  ClipFormat format = ClipFormat::like(info);
  if (clip.withAudio) format.addAudioLike(info, channelMaskOf(header));
  // The marker track is left out, but the others keep their place in the header as their number:
  // if it is the second of three, the list holds 1 and 3.
  for (uint8_t track = 0; track < header.trackCount; ++track)
    if (header.trackTypes[track] != kMarkerTrack)
      format.tracks.push_back({static_cast<uint8_t>(track + 1), header.trackTypes[track], header.trackCodes[track]});
  format.pixelMapAtom.assign(clip.pixelMapAtom.begin(), clip.pixelMapAtom.end());
  format.segmentSizeLimit = clip.segmentSizeLimit;
  return format;
}

// The name comes from the camera's stream, so it may neither leave the folder nor take the place of a segment.
// A failure is not worth losing the recording for.
void writeSideFile(const std::string& clipFolder, const NewClip& clip) {
  const std::string name = safeFileName(clip.sideFileName);
  if (clip.sideFile.empty() || name.empty() || endsWithIgnoringCase(name, ".K7Z")) return;
  if (SegmentFile file; file.create(clipFolder + "/" + name) == CREATE_OK) file.append({clip.sideFile});
}

}  // namespace

// `writer` is reset first, so it stays null after a failure. The header, the format and the name
// are all checked before makeDirectory(), so a clip refused for one of them leaves nothing on
// disk.
ClipWriterStatus ClipFileWriter::create(std::unique_ptr<ClipFileWriter>& writer, const NewClip& clip) {
  writer.reset();
  if (!isReelOrClipNumber(clip.reelNumber) || !isReelOrClipNumber(clip.clipNumber) || clip.folder.empty())
    return CLIP_WRITER_BAD_ARGUMENTS;
  K7ZAtomCursor cursor{AtomSource(clip.headerAtom)};
  const std::optional<ClipHeaderAtom> header = ClipHeaderAtom::read(cursor);
  if (!header || !ClipFormat::isWritableVersion(header->version())) return CLIP_WRITER_UNSUPPORTED;
  ClipFormat format = formatOf(*header, clip);
  if (format.codecKind != CODEC_J2K_TILED && format.codecKind != CODEC_DCT16) return CLIP_WRITER_UNSUPPORTED;

  try {
    format.clipName = buildClipName(*header, clip);
    // The suffix is the header's own, and must be checked before it becomes part of a path.
    format.clipName = ClipName::parse(format.clipName->text());
  } catch (const std::invalid_argument&) {
    return format.clipName ? CLIP_WRITER_BAD_ARGUMENTS : CLIP_WRITER_BAD_INPUT;
  }

  const std::string clipFolder =
      clip.folder + (clip.folder.ends_with('/') ? "" : "/") + format.clipName->text() + ".ZDC";
  if (!makeDirectory(clipFolder)) return CLIP_WRITER_CANNOT_CREATE;
  writeSideFile(clipFolder, clip);
  // This needs the clip name, so it must come before the format is moved away below.
  std::string path = clipFolder + "/" + segmentFileName(*format.clipName, 1);
  // A clip without audio gets a channel count of 0, by which writeAudioBlock() knows to refuse its
  // blocks.
  writer = std::make_unique<ClipFileWriter>(std::move(path), std::move(format),
                                            clip.withAudio ? header->audioChannelCount : 0);
  return CLIP_WRITER_CREATED;
}

// Leaves `writer` null whatever close() answers, and destroys the object on return. With no writer
// there is nothing to close, which counts as success, so a second call returns true.
bool ClipFileWriter::finish(std::unique_ptr<ClipFileWriter>& writer) {
  const std::unique_ptr<ClipFileWriter> last = std::move(writer);
  return !last || last->writer_.close();
}

ClipWriterStatus ClipFileWriter::writeVideoFrame(ByteSpan first, std::optional<ByteSpan> second) {
  const std::optional<FrameAtom> firstAtom = atomIn(first);
  if (!firstAtom) return CLIP_WRITER_BAD_INPUT;
  FrameAtoms frame{*firstAtom};
  if (second) {
    if (!isPadded(*second)) return CLIP_WRITER_BAD_ARGUMENTS;
    frame.second = atomIn(*second);
    if (!frame.second) return CLIP_WRITER_BAD_INPUT;
  }
  if (!writer_.writeVideoFrame(frame)) return CLIP_WRITER_WRITE_FAILED;
  // A dropped frame has been written by now like any other; only the status differs.
  return frame.anyDropped() ? CLIP_WRITER_OK_DROPPED : CLIP_WRITER_OK;
}

ClipWriterStatus ClipFileWriter::writeAudioBlock(ByteSpan buffer, int32_t firstSample, int32_t sampleCount) {
  if (!isPadded(buffer)) return CLIP_WRITER_BAD_ARGUMENTS;
  if (channelCount_ == 0) return CLIP_WRITER_UNSUPPORTED;
  const std::optional<FrameAtom> atom = atomIn(buffer);
  if (!atom) return CLIP_WRITER_BAD_ATOM;
  // A sample has one word per channel: with 2 channels, first sample 100 and a count of 50 become
  // word 200 and 100 words. The count -1 stands for the rest of the block, so it is replaced and
  // not multiplied.
  const int64_t wordCount = sampleCount == -1 ? WordRange::kToTheEnd : sampleCount * channelCount_;
  return statusOf(writer_.writeAudioBlock(atom->bytes, {firstSample * channelCount_, wordCount}));
}

ClipWriterStatus ClipFileWriter::writeTrackItem(ByteSpan buffer) {
  if (!isPadded(buffer)) return CLIP_WRITER_BAD_ARGUMENTS;
  const std::optional<FrameAtom> atom = atomIn(buffer);
  if (!atom) return CLIP_WRITER_BAD_ATOM;
  return statusOf(writer_.writeTrackItem(atom->bytes));
}

}  // namespace k7z
