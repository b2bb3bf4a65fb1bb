// Looking at the clips that the library has written, as a host can.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "support/bytes.h"
#include "support/clip_builder.h"
#include "support/host_clip.h"
#include "support/memory_files.h"

namespace k7z::test {

// Frames that all differ, in size too, at 24 a second.
inline ClipDescription noiseTake(uint16_t version, size_t frameCount, PictureCodec codec = PictureCodec::Jpeg2000) {
  ClipDescription clip{.version = version, .frameRateDenominator = 1000, .firstFrameNumber = 100};
  for (uint32_t frame = 0; frame < frameCount; ++frame) {
    clip.pictures.push_back(noisePicture(codec, frame, 1500 + 7 * frame));
    if (codec == PictureCodec::Wavelet) clip.pictures.back().interPlaneMode = 0;  // as cameras record it
  }
  return clip;
}

inline std::string textAt(const Bytes& bytes, size_t offset, size_t size = 4) {
  return {&bytes.at(offset), &bytes.at(offset + size - 1) + 1};
}

// What no writer may change. Empty for a dropped frame.
inline Bytes pictureIn(const Bytes& atom) {
  if (atom.size() <= 512) return {};
  const size_t start = textAt(atom, 4) == "ZAVV" ? 24 : 96 + (numberAt(atom, 94, 2) + 31) / 32 * 32;
  return {&atom.at(start), &atom.back() + 1};
}

using Pictures = std::vector<Bytes>;

inline Pictures picturesOf(const ClipDescription& clip, size_t first, size_t end, int stream = 0) {
  Pictures pictures;
  for (size_t frame = first; frame < end; ++frame) pictures.push_back(pictureIn(frameAtom(clip, frame, stream)));
  return pictures;
}

inline Pictures picturesOf(ClipHandle* clip, uint64_t stream = 0, const MemoryFiles* files = nullptr) {
  Pictures pictures;
  for (uint64_t file = 0; file < K7Z_ABY(clip); ++file) {
    uint64_t frames = 0, blocks = 0, offset = 0, size = 0;
    const std::string path = K7Z_ABZ(clip, file, &frames, &blocks);
    const Bytes bytes = files ? files->get(path) : readFileBytes(path);
    for (uint64_t frame = 0; frame < frames && K7Z_ACA(clip, file, stream, frame, &offset, &size); ++frame)
      pictures.push_back(pictureIn({bytes.data() + offset, bytes.data() + offset + size}));
  }
  return pictures;
}

// The clip holds exactly these samples of those that the builder writes.
inline void expectAudio(ClipHandle* clip, uint64_t first, uint64_t count, uint32_t channels = 2) {
  ASSERT_EQ(K7Z_AAY(clip), channels);
  ASSERT_EQ(K7Z_ABA(clip), count);
  std::vector<uint32_t> words(count * channels);
  ASSERT_EQ(K7Z_AAK(clip, 0, &count, words.data(), 4 * words.size(), nullptr), STATUS_OK);
  for (uint32_t i = 0; i < words.size(); ++i)
    ASSERT_EQ(__builtin_bswap32(words[i]), clipAudioWord(first + i / channels, i % channels)) << "word " << i;
}

// At any depth, sorted.
inline std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Serves the library's files while it lives.
struct InstalledIo {
  explicit InstalledIo(IoInterface& io) { K7Z_HAH(&io); }
  ~InstalledIo() { K7Z_HAI(); }
};

}  // namespace k7z::test
