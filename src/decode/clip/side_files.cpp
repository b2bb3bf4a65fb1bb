#include "decode/clip/side_files.h"

#include "codecs/codec_kind.h"
#include "color/lut/lut_registry.h"
#include "decode/clip/clip_reader.h"
#include "runtime/file_io.h"
#include "runtime/paths.h"
#include "runtime/text_file.h"

namespace k7z {
namespace {

constexpr size_t npos = std::string_view::npos;

// A movie's name ends in a segment number only if the camera gave it the full 24-character form.
bool hasSegmentSuffix(const ClipReader& reader) {
  return reader.info().recording.codecKind != CODEC_JPEG_XS ||
         reader.metadata().getString("original_filename").size() == 24;
}

// Drops trailing digits and the underscores before them, unless next to nothing would be left of the name.
std::string_view withoutSegmentSuffix(std::string_view stem) {
  const size_t beforeDigits = stem.find_last_not_of("0123456789");
  const size_t last = beforeDigits == npos ? npos : stem.find_last_not_of('_', beforeDigits);
  if (last == npos || last == 0 || stem[last] == '/' || stem[last] == '\\') return stem;
  return stem.substr(0, last + 1);
}

enum class Presence { Present, Absent, Unreadable };

// Hosts rely on files above the text loader's limit not being listed. One that is there but cannot be opened, even for
// want of permission, or whose size is not known, may or may not be listed, so it is neither.
Presence presenceOf(const std::string& path) {
  const FileHandle file = openToRead(path);
  if (!file) return file.existsButFailed() ? Presence::Unreadable : Presence::Absent;
  return *file.sizeWhenOpened() <= TextFile::kMaxSize ? Presence::Present : Presence::Absent;
}

}  // namespace

std::string deriveSidePath(std::string_view clipPath, std::string_view extension, bool dropSuffix) {
  const size_t dot = clipPath.rfind('.');
  const bool hasExtension = dot != npos && clipPath.find('/', dot) == npos;
  const std::string_view stem = hasExtension ? clipPath.substr(0, dot) : clipPath;
  return std::string(dropSuffix ? withoutSegmentSuffix(stem) : stem).append(extension);
}

std::string deriveSidecarPath(const ClipReader& reader, std::string_view clipPath) {
  return deriveSidePath(clipPath, ".ZMD", hasSegmentSuffix(reader));
}

std::optional<std::vector<SideFile>> findSideFiles(const ClipReader& reader, std::string_view clipPath) {
  std::vector<SideFile> files;
  for (size_t segment = 0; const auto media = reader.files().segmentName(segment); ++segment)
    files.push_back({SIDE_FILE_MEDIA, media->path});

  bool unreadable = false;
  const auto addIfPresent = [&](SideFileKind kind, const std::string& path) {
    const Presence presence = presenceOf(path);
    unreadable |= presence == Presence::Unreadable;
    if (presence == Presence::Present) files.push_back({kind, path});
  };
  // The file that the header names, or else those named after the clip.
  const auto add = [&](SideFileKind kind, const char* key, std::initializer_list<std::string_view> endings) {
    if (const std::string named = reader.metadata().getString(key); !named.empty())
      return addIfPresent(kind, siblingPath(clipPath, named));
    for (const std::string_view ending : endings)
      addIfPresent(kind, deriveSidePath(clipPath, ending, hasSegmentSuffix(reader)));
  };
  if (const auto lut = findLoadedLut(reader.info().look.userLut)) files.push_back({SIDE_FILE_LUT, lut->fileName});
  add(SIDE_FILE_TEXT, "cdl_filename", {".cdl"});
  add(SIDE_FILE_WAV, "wav_filename", {".wav", "_001.wav"});
  if (unreadable) return std::nullopt;
  return files;
}

}  // namespace k7z
